#include "properties.h"

#include <QMetaProperty>

#include "applicationobject.h"
#include "service.h"

namespace bxfaxapi {

CApplicationProperties::CApplicationProperties(CApplicationObject* object)
    : QDBusAbstractAdaptor(object), object_(*object) {
    // Sets are signalled by hand, to the caller.
    setAutoRelaySignals(false);
}

bool CApplicationProperties::knownInterface(const QString& interfaceName) {
    if (interfaceName.isEmpty() || interfaceName == QLatin1StringView(kApplicationInterface)) return true;
    object_.refuse(QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interfaceName));
    return false;
}

int CApplicationProperties::find(const QString& interfaceName, const QString& propertyName) {
    if (!knownInterface(interfaceName)) return -1;
    const QMetaObject* meta = object_.metaObject();
    const int index = meta->indexOfProperty(propertyName.toLatin1().constData());
    if (index < CApplicationObject::staticMetaObject.propertyOffset()) {
        object_.refuse(QDBusError::UnknownProperty, QStringLiteral("no property %1 here").arg(propertyName));
        return -1;
    }
    return index;
}

QDBusVariant CApplicationProperties::Get(const QString& interfaceName, const QString& propertyName) {
    if (!object_.admit()) return {};
    const int index = find(interfaceName, propertyName);
    if (index < 0) return {};
    return QDBusVariant(object_.metaObject()->property(index).read(&object_));
}

void CApplicationProperties::Set(const QString& interfaceName, const QString& propertyName, const QDBusVariant& value) {
    if (!object_.admit()) return;
    const int index = find(interfaceName, propertyName);
    if (index < 0) return;
    QMetaProperty property = object_.metaObject()->property(index);
    const QVariant given = value.variant();
    if (given.metaType() != property.metaType() || !property.write(&object_, given)) {
        object_.refuse(QDBusError::InvalidArgs,
                       QStringLiteral("property %1 takes %2").arg(propertyName, QLatin1StringView(property.typeName())));
        return;
    }
    object_.announceChange(propertyName, given);
}

QVariantMap CApplicationProperties::GetAll(const QString& interfaceName) {
    if (!object_.admit() || !knownInterface(interfaceName)) return {};
    QVariantMap all;
    const QMetaObject* meta = object_.metaObject();
    for (int i = CApplicationObject::staticMetaObject.propertyOffset(); i < meta->propertyCount(); ++i)
        all.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(&object_));
    return all;
}

}  // namespace bxfaxapi
