#pragma once
// The nesting depth of an XML tree, walked without recursion (a document
// from outside may nest deeply). TNode is a pugixml node or document; the header stays
// free of pugixml so that every layer can share it.

// The depth of the deepest element below aRoot (0 when it has no children).
template <class TNode>
int XqvXmlMaxDepth(const TNode& aRoot) {
  int depth = 0, maxDepth = 0;
  auto n = aRoot.first_child();
  if (!n) return 0;
  depth = 1;
  while (n) {
    if (depth > maxDepth) maxDepth = depth;
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == aRoot) return maxDepth;
    }
    if (n) n = n.next_sibling();
  }
  return maxDepth;
}
