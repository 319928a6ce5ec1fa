// Appended to the module (--post-js): planSummaries(collections, split), the
// plan of a list of {name, summary} from the summaries that summarise()
// gave (summary null for a collection not read yet), as the page's list
// shows it (ListPlanJson in module.cpp). The list crosses into
// the module as one string of names, one of the summaries' identities (the
// same bytes listed twice have the same) and one array of numbers, and the
// plan comes back as one JSON text: value by value across embind, a list of
// 256 entries would take several times one frame.

var fitCodes = { fits: 0, oversize: 1, unreadable: 2 };

Module['planSummaries'] = function (collections, split) {
  var names = '';
  var identities = '';
  var numbers = [];
  for (var i = 0; i < collections.length; i++) {
    var entry = collections[i];
    names += entry.name + '\0';
    var s = entry.summary;
    identities += (s && s.identity ? s.identity : '') + '\0';
    if (!s) {
      numbers.push(0);
      continue;
    }
    // The order that PackedSummaries (module.cpp) takes them in.
    numbers.push(1, fitCodes[s.fit], s.size, s.scanned ? 1 : 0, s.levelCount, s.levelTextSize,
      s.splitParts, s.unknownCharacters, s.firstUnknown, s.firstUnknownLevel,
      s.kind === 'text' ? 1 : 0, s.parts.length);
    for (var k = 0; k < s.parts.length; k++) {
      var part = s.parts[k];
      numbers.push(part.firstLevel, part.levels, part.size);
    }
  }
  return JSON.parse(Module['planSummariesPacked'](names, identities, new Float64Array(numbers), !!split));
};
