// Jodit alone, with the HTML page's settings but without its ties to the
// program; a document too long for it goes into the HTML page's plain box:
// the reference of the benchmarks of the HTML page.
import * as JoditModule from 'jodit/es2021/jodit.js';
import 'jodit/es2021/jodit.css';
import '../src/html-page.css';
import { KEEP_MARKUP } from '../src/jodit-keep-markup.js';
import { PlainBox } from '../src/plain-box.js';

const Jodit = JoditModule.Jodit || (JoditModule.default && JoditModule.default.Jodit);
const LARGE_DOCUMENT = 1000000;

const editor = Jodit.make('#editor', {
  language: 'zh_cn',
  height: '100%',
  minHeight: 120,
  toolbarAdaptive: false,
  sourceEditor: 'area',
  beautifyHTML: false,
  useAceEditor: false,
  disablePlugins: ['speech-recognize', 'about', 'file', 'video', 'iframe', 'powered-by-jodit', 'ai-assistant'],
  showPoweredByJodit: false,
  showXPathInStatusbar: false,
  askBeforePasteHTML: false,
  askBeforePasteFromWord: false,
  ...KEEP_MARKUP,
});
const largeHost = document.getElementById('large');
const largeBox = new PlainBox(largeHost);
let large = false;

window.bare = {
  // The document with the caret at the start.
  set(text) {
    large = text.length > LARGE_DOCUMENT;
    largeHost.hidden = !large;
    editor.container.style.display = large ? 'none' : '';
    if (large) {
      editor.setEditorValue('');
      largeBox.setText(text);
    } else {
      largeBox.setText('');
      editor.setEditorValue(text);
    }
  },
  // The document.
  get() {
    return large ? largeBox.value : editor.value;
  },
};
