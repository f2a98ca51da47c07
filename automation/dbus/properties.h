// org.freedesktop.DBus.Properties of an automation object (Get, Set,
// GetAll), served here rather than by QtDBus so that every property call is
// checked like the object's methods (CApplicationObject::admit) and a set
// signals PropertiesChanged to its caller only. Values and errors as QtDBus
// gives them: the property's own type or InvalidArgs, UnknownProperty,
// UnknownInterface. Properties stay introspected with the object's
// interface.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QVariantMap>

namespace bxfaxapi {

class CApplicationObject;

class CApplicationProperties : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // QtDBus describes the standard interface itself.
    Q_CLASSINFO("D-Bus Introspection", "")

public:
    explicit CApplicationProperties(CApplicationObject* object);

public Q_SLOTS:
    QDBusVariant Get(const QString& interfaceName, const QString& propertyName);
    void Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value);
    QVariantMap GetAll(const QString& interfaceName);

private:
    // The object's own property of that name and interface; -1 with an error
    // answer when there is none.
    int find(const QString& interfaceName, const QString& propertyName);
    bool knownInterface(const QString& interfaceName);

    CApplicationObject& object_;
};

}  // namespace bxfaxapi
