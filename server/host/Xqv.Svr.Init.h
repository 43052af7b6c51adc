#pragma once
// The library's own container and the start and end of the server.
namespace xqv::di {
class Container;
}

class TXqvSvrInit {
 public:
  // Registers the library's services in their fixed order and builds the
  // container.
  static void BuildDiContainer(xqv::di::Container& aContainer);
  static void BuildDiContainer();
};

// What loading the library does: the units register their service classes,
// the container is built and the application service runs. A failure is
// swallowed (the library still loads; requests then get an error answer).
void XqvSvrLibraryAttach();
// Unloading: the application service cleans up, the container is cleared.
void XqvSvrLibraryDetach();
