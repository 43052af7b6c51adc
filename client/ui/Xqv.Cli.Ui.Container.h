#pragma once
// Registering windows and frames in the container: the factory creates the
// object, the container's reference owns it (a window or frame that Qt
// destroyed with its parent first is not destroyed twice), and a transient
// frame gets a component name of its own, its design name, "_" and the
// smallest number no live instance of that name carries, so that several
// instances can exist at once.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "Xqv.Di.h"

// A reference that deletes the widget when the last holder lets go, unless
// Qt destroyed it already.
template <class T>
std::shared_ptr<T> XqvWidgetReference(T* aWidget) {
  QPointer<QWidget> guard(aWidget);
  return std::shared_ptr<T>(aWidget, [guard](T*) {
    if (guard) delete guard.data();
  });
}

// Renames aFrame to "<its objectName>_<n>" (n from 1, unique among the live
// frames of that design name); the number is free again when it goes.
void XqvNameTransientFrame(QWidget* aFrame);

// A window interface I served by T (constructed without arguments), or by
// aFactory.
template <class I, class T>
void XqvRegisterForm(xqv::di::Container& aContainer, xqv::di::Lifetime aLifetime = xqv::di::Lifetime::Singleton,
                     std::function<T*()> aFactory = nullptr) {
  aContainer.RegisterFactory<I>(aLifetime, [aFactory]() -> std::shared_ptr<I> {
    return XqvWidgetReference<T>(aFactory ? aFactory() : new T());
  });
}

// A frame interface I served by T; transient frames are renamed.
template <class I, class T>
void XqvRegisterFrame(xqv::di::Container& aContainer, xqv::di::Lifetime aLifetime = xqv::di::Lifetime::Singleton,
                      std::function<T*()> aFactory = nullptr) {
  aContainer.RegisterFactory<I>(aLifetime, [aFactory, aLifetime]() -> std::shared_ptr<I> {
    T* frame = aFactory ? aFactory() : new T();
    if (aLifetime == xqv::di::Lifetime::Transient) XqvNameTransientFrame(frame);
    return XqvWidgetReference<T>(frame);
  });
}
