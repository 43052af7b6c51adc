#pragma once
// The function objects of the content API as one whole: which exist, in
// which order the data connection creates them and in which order it frees
// them, and the hooks that tie one unit's objects to another's. Each object
// is reachable through its global (XqvTopics, XqvKeywords, ...) while the
// data connection lives; every global is null before and after.
#include <QString>

#include <functional>

// Makes the data connection create and free the function objects (once per
// process; safe to call again). Call before the data connection is created.
void XqvRegisterFuncObjects();

// The function layer tells the user about a failure it cannot raise (a topic
// document that cannot be read) through the user notification service of the
// global container, as an error; without one the failure is only logged.
