// Search over the data of search.js (aTl: [link, caption] per topic; oWl:
// word, [[topic, count], ...] pairs). Every word typed must occur in a topic;
// topics with more occurrences come first.
(function () {
  "use strict";
  function postingsOf(word) {
    for (var i = 0; i + 1 < oWl.length; i += 2) if (oWl[i] === word) return oWl[i + 1];
    return null;
  }
  function search(text) {
    var words = text.toLowerCase().split(/[\s!"$'(),\-.\/:;<=>?\[\\\]^{}]+/).filter(function (w) { return w; });
    var scores = null;
    words.forEach(function (w) {
      var found = {};
      (postingsOf(w) || []).forEach(function (p) { found[p[0]] = p[1]; });
      if (scores === null) { scores = found; return; }
      Object.keys(scores).forEach(function (t) {
        if (found[t] === undefined) delete scores[t]; else scores[t] += found[t];
      });
    });
    return Object.keys(scores || {}).sort(function (a, b) { return scores[b] - scores[a]; });
  }
  var form = document.getElementById("xqv-search-form");
  if (!form || typeof aTl === "undefined") return;
  form.addEventListener("submit", function (e) {
    e.preventDefault();
    var box = document.getElementById("xqv-search-results");
    while (box.firstChild) box.removeChild(box.firstChild);
    var list = document.createElement("ol");
    box.appendChild(list);
    search(document.getElementById("xqv-search-text").value).forEach(function (t) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = aTl[t][0];
      a.textContent = aTl[t][1];
      li.appendChild(a);
      list.appendChild(li);
    });
  });
})();
