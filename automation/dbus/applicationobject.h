// One automation object on the bus: interface org.ulv.Bxfaxapi.Application
// over a CAutomationObject. Methods and properties keep the object's names.
// Every call, properties included (properties.h), is first checked: from
// another user, or for an object made by CreateApplication from another
// connection than the one that made it, it gets AccessDenied and changes
// nothing. Each property set sends PropertiesChanged to the caller only.
// Other bus errors come only from the bus itself (unknown object, wrong
// signature): every failure of the object is its FALSE, "" or 0.
#pragma once

#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

#include "bxfaxapi/automationobject.h"

namespace bxfaxapi {

class CAutomationService;

class CApplicationObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ulv.Bxfaxapi.Application")
    Q_PROPERTY(QString subject READ subject WRITE setSubject)
    Q_PROPERTY(int year READ year WRITE setYear)
    Q_PROPERTY(int month READ month WRITE setMonth)
    Q_PROPERTY(int day READ day WRITE setDay)
    Q_PROPERTY(int hour READ hour WRITE setHour)
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes)
    Q_PROPERTY(bool schedule READ schedule WRITE setSchedule)
    Q_PROPERTY(bool highres READ highres WRITE setHighres)
    Q_PROPERTY(QString coverpage READ coverpage WRITE setCoverpage)
    Q_PROPERTY(bool silentmode READ silentmode WRITE setSilentmode)

public:
    CApplicationObject(CAutomationService& service, quint64 serial, const QString& owner, uint idleSeconds,
                       const ApiEnvironment& env, const ApiTexts& texts, IApiUi& ui);
    ~CApplicationObject() override;

    QString path() const;
    quint64 serial() const { return serial_; }
    const QString& owner() const { return owner_; }
    CAutomationObject& core() { return core_; }
    // A handed-over file: attached, and every pending wait answers TRUE.
    void takePrintedFile(const std::u16string& path);
    // Every pending wait answers FALSE (the object is going).
    void abandonWaits();

    // Inside a bus call: whether its caller may use this object (otherwise
    // the call is answered with AccessDenied); an error answer; the change
    // of a property, signalled to the caller alone.
    bool admit();
    void refuse(QDBusError::ErrorType type, const QString& text);
    void announceChange(const QString& name, const QVariant& value);

    QString subject() const;
    void setSubject(const QString& v);
    int year() const;
    void setYear(int v);
    int month() const;
    void setMonth(int v);
    int day() const;
    void setDay(int v);
    int hour() const;
    void setHour(int v);
    int minutes() const;
    void setMinutes(int v);
    bool schedule() const;
    void setSchedule(bool v);
    bool highres() const;
    void setHighres(bool v);
    QString coverpage() const;
    void setCoverpage(const QString& v);
    bool silentmode() const;
    void setSilentmode(bool v);

public Q_SLOTS:
    bool addrecipient(const QString& firstName, const QString& lastName, const QString& company,
                      const QString& department, const QString& faxNumber, const QString& voiceNumber,
                      const QString& email);
    bool addattachment(const QString& pathOrCommand);
    bool setbodytext(const QString& text);
    bool setbodyfile(const QString& path);
    bool sendfax();
    void about();
    int getattachmentcount();
    QString getattachmentpath(int index);
    bool removeattachment(int index);
    void reset(bool keepAttachments);
    QString getlasterrorstring();
    int getlasterror();
    void Release();

private:
    struct PendingWait {
        QDBusMessage call;
        std::unique_ptr<QTimer> deadline;
    };
    // A call arrived: a detached object's idle time starts again.
    void touch() const;
    void answerWaits(bool result);
    void waitTimedOut(QTimer* timer);

    CAutomationService& service_;
    quint64 serial_;
    QString owner_;
    uint idleSeconds_;
    CAutomationObject core_;
    mutable QTimer idle_;
    std::vector<PendingWait> waits_;
};

}  // namespace bxfaxapi
