#pragma once
// Each node remembers its selection in its metadata ("选择起始位置" and
// "选择结束位置"), so that opening it again puts the caret back: the plain
// editor's own positions, and the web pages' start and end as their
// getSelectionRange reports them. Every path is taken by reference; an empty
// one stands for the selected node and is replaced by its path.
#include "app/mainwindow/main_window.h"

#include <optional>

//
// To save a selection, the node's metadata with it is made here and written
// with the node's text (NoteStoreObject::SaveNodeTextAndMeta); nothing is
// made when the metadata holds that selection already.
std::optional<Text> PlainEditorSelectionMeta(NoteStoreObject& store, CodeEditControl& editor, Text& path);
void RestorePlainEditorSelection(NoteStoreObject& store, CodeEditControl& editor, Text& path);
// range is a web page's getSelectionRange answer without its braces
// ("start":S,"end":E); an empty one (the page gave none) leaves the stored
// selection as it is.
std::optional<Text> WebEditorSelectionMeta(NoteStoreObject& store, const Text& range, Text& path);
// The node's stored selection as SelectionRangeArgument writes it.
Text StoredWebSelection(NoteStoreObject& store, Text& path);

// The setSelectionRange argument: {"start":S, "end":E}.
Text SelectionRangeArgument(int32_t start, int32_t end);
