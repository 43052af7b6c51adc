// Links to files beside the compiled help: the page's address is
// "mk:@MSITStore:<folder>\<file>.chm::/<page>", so the file is opened from
// <folder>.
function relativelnk(aPath) {
  var address = window.location.href;
  var end = address.indexOf('::');
  var file = end >= 0 ? address.substring(0, end) : address;
  file = file.replace(/^mk:@MSITStore:/i, '').replace(/^ms-its:/i, '');
  var folder = file.substring(0, Math.max(file.lastIndexOf('\\'), file.lastIndexOf('/')) + 1);
  window.open('file:///' + folder.replace(/\\/g, '/') + aPath);
}
