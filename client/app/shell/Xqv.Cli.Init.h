#pragma once
// Start-up of the main program: the container is filled once, before
// anything is resolved, and the start-up procedures of the modules that the
// run routine creates run once every one of those modules exists.
#include <functional>

class TXqvCliInit {
 public:
  TXqvCliInit() = delete;

  // Calls the registration procedures of the program's units in their fixed
  // order, then builds the global container. It is defined with the
  // program's composition (client/app/shell/run), the one target that links
  // every unit.
  static void BuildDiContainer();

  // Adds a procedure under its priority. A priority that is already present
  // raises EListError and keeps the first procedure.
  static void RegisterAfterCreateProcedure(int aPriority, std::function<void()> aProcedure);
  // Runs every procedure in ascending order of priority; the list keeps its
  // entries. An exception ends the run of the list and reaches the caller.
  static void RunAfterCreateProcedures();
  // Empties the list (at the end of the process, and between tests).
  static void ClearAfterCreateProcedures();
};
