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

// Objects of targets above the function layer (the editor core) that the
// data connection creates and frees with the function objects, at their
// fixed places in the creation order. aPlace is the object's number in that
// order (24, 25 or above 47: the places the layer's own objects do not hold;
// any other raises std::invalid_argument); aCreate makes the object and sets its global, aFree clears the
// global and frees the object (it must also do nothing when aCreate never
// ran or failed). Extensions between two numbered objects are freed at the
// same point of the destruction order, the highest place first; those above
// 47 are created last and freed first. Registering
// a place again replaces what it held. Call before the data connection is
// created.
void XqvRegisterFuncObjectExtension(int aPlace, std::function<void()> aCreate, std::function<void()> aFree);
// Removes what a place holds (tests).
void XqvUnregisterFuncObjectExtension(int aPlace);

// The function layer tells the user about a failure it cannot raise (a topic
// document that cannot be read) through the user notification service of the
// global container, as an error; without one the failure is only logged.
