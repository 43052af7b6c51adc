#pragma once
// A command surface is a place from which the user runs the commands of the
// editor last worked in: a ribbon with its menus, galleries and command box.
// Taking the focus there does not make that editor lose its place as the
// commands' target.
#include <QObject>
#include <QVariant>

inline constexpr char kXqvCommandSurfaceProperty[] = "xqvCommandSurface";

inline void XqvMarkCommandSurface(QObject* anObject) {
  if (anObject) anObject->setProperty(kXqvCommandSurfaceProperty, true);
}

// True when the object or one of its parents is marked.
inline bool XqvIsInCommandSurface(const QObject* anObject) {
  for (const QObject* o = anObject; o; o = o->parent())
    if (o->property(kXqvCommandSurfaceProperty).toBool()) return true;
  return false;
}
