// The Jodit options that keep a note's markup as it is, so that opening a
// note never rewrites it.
export const KEEP_MARKUP = {
  cleanHTML: {
    removeEmptyElements: false,
    fillEmptyParagraph: false,
    replaceNBSP: false,
    replaceOldTags: false,
    denyTags: false,
    removeOnError: false,
    removeEventAttributes: false,
    safeJavaScriptLink: false,
    sandboxIframesInContent: false,
    convertUnsafeEmbeds: [],
  },
  link: { followOnDblClick: false },
};
