#include "ui/help/help_context.h"

#include <QObject>
#include <QVariant>
#include <cassert>

namespace vimble::ui {

namespace {
// Kept as a dynamic property, so any widget or menu can carry one.
constexpr const char* kProperty = "vimbleHelpContext";
}  // namespace

void setHelpContext(QObject* object, int context) {
    assert(object != nullptr);
    assert(context >= 0);
    object->setProperty(kProperty, context);
}

int ownHelpContext(const QObject* object) {
    assert(object != nullptr);
    const QVariant value = object->property(kProperty);
    return value.isValid() ? value.toInt() : 0;
}

int helpContextFor(const QObject* object) {
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (const int context = ownHelpContext(o); context != 0)
            return context;
    }
    return 0;
}

}  // namespace vimble::ui
