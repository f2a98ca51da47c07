#include "applicationobject.h"

#include <QDBusConnection>

#include "properties.h"
#include "service.h"

namespace bxfaxapi {
namespace {
std::u16string wide(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }
QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

CApplicationObject::CApplicationObject(CAutomationService& service, quint64 serial, const QString& owner,
                                       uint idleSeconds, const ApiEnvironment& env, const ApiTexts& texts,
                                       IApiUi& ui)
    : service_(service), serial_(serial), owner_(owner), idleSeconds_(idleSeconds), core_(env, texts, ui) {
    new CApplicationProperties(this);
    if (idleSeconds_ > 0) {
        idle_.setSingleShot(true);
        idle_.setTimerType(Qt::PreciseTimer);
        idle_.setInterval(static_cast<int>(idleSeconds_ * 1000));
        connect(&idle_, &QTimer::timeout, this, [this] { service_.release(this); });
        idle_.start();
    }
}

CApplicationObject::~CApplicationObject() { abandonWaits(); }

QString CApplicationObject::path() const { return QStringLiteral("/org/ulv/Bxfaxapi/Application/%1").arg(serial_); }

void CApplicationObject::touch() const {
    if (idleSeconds_ > 0 && waits_.empty()) idle_.start();
}

bool CApplicationObject::admit() {
    if (!calledFromDBus()) return true;
    const QString caller = message().service();
    if (!service_.isOwnUser(caller)) {
        refuse(QDBusError::AccessDenied, QString::fromLatin1(kOtherUserRefused));
        return false;
    }
    if (!owner_.isEmpty() && caller != owner_) {
        refuse(QDBusError::AccessDenied, QString::fromLatin1(kOtherConnectionRefused));
        return false;
    }
    return true;
}

void CApplicationObject::refuse(QDBusError::ErrorType type, const QString& text) { sendErrorReply(type, text); }

void CApplicationObject::announceChange(const QString& name, const QVariant& value) {
    touch();
    if (!calledFromDBus()) return;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        message().service(), path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kApplicationInterface) << QVariantMap{{name, value}} << QStringList();
    service_.bus().send(signal);
}

// Properties: plain values; reads count as calls for the idle time. The
// properties interface checks the caller and signals the change.
QString CApplicationObject::subject() const { return touch(), qt(core_.props.subject); }
void CApplicationObject::setSubject(const QString& v) { core_.props.subject = wide(v); }
int CApplicationObject::year() const { return touch(), core_.props.year; }
void CApplicationObject::setYear(int v) { core_.props.year = v; }
int CApplicationObject::month() const { return touch(), core_.props.month; }
void CApplicationObject::setMonth(int v) { core_.props.month = v; }
int CApplicationObject::day() const { return touch(), core_.props.day; }
void CApplicationObject::setDay(int v) { core_.props.day = v; }
int CApplicationObject::hour() const { return touch(), core_.props.hour; }
void CApplicationObject::setHour(int v) { core_.props.hour = v; }
int CApplicationObject::minutes() const { return touch(), core_.props.minutes; }
void CApplicationObject::setMinutes(int v) { core_.props.minutes = v; }
bool CApplicationObject::schedule() const { return touch(), core_.props.schedule; }
void CApplicationObject::setSchedule(bool v) { core_.props.schedule = v; }
bool CApplicationObject::highres() const { return touch(), core_.props.highres; }
void CApplicationObject::setHighres(bool v) { core_.props.highres = v; }
QString CApplicationObject::coverpage() const { return touch(), qt(core_.props.coverpage); }
void CApplicationObject::setCoverpage(const QString& v) { core_.props.coverpage = wide(v); }
bool CApplicationObject::silentmode() const { return touch(), core_.props.silentmode; }
void CApplicationObject::setSilentmode(bool v) { core_.props.silentmode = v; }

bool CApplicationObject::addrecipient(const QString& firstName, const QString& lastName, const QString& company,
                                      const QString& department, const QString& faxNumber,
                                      const QString& voiceNumber, const QString& email) {
    if (!admit()) return false;
    touch();
    return core_.addrecipient(wide(firstName), wide(lastName), wide(company), wide(department), wide(faxNumber),
                              wide(voiceNumber), wide(email));
}

bool CApplicationObject::addattachment(const QString& pathOrCommand) {
    if (!admit()) return false;
    touch();
    std::u16string argument = wide(pathOrCommand);
    switch (classifyAttachment(argument)) {
    case AttachCommand::Setup:
        return service_.setupPrintWait(this, false);
    case AttachCommand::SetupFirst:
        return service_.setupPrintWait(this, true);
    case AttachCommand::Close:
        return service_.closePrintWait(this);
    case AttachCommand::Wait: {
        if (!core_.waiting) return true;  // nothing to wait for: a file already came
        // The answer goes out when a file arrives or the wait times out; the
        // event loop runs on meanwhile.
        setDelayedReply(true);
        PendingWait wait{message(), std::make_unique<QTimer>()};
        QTimer* timer = wait.deadline.get();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, timer] { waitTimedOut(timer); });
        timer->start(kPrintWaitMs);
        waits_.push_back(std::move(wait));
        idle_.stop();
        return false;  // not sent: the reply is delayed
    }
    default:
        return core_.addattachment(argument);
    }
}

void CApplicationObject::answerWaits(bool result) {
    auto waits = std::move(waits_);
    waits_.clear();
    for (auto& w : waits) {
        w.deadline->stop();
        service_.bus().send(w.call.createReply(QVariant(result)));
    }
    touch();
}

void CApplicationObject::waitTimedOut(QTimer* timer) {
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if (it->deadline.get() != timer) continue;
        QDBusMessage reply = it->call.createReply(QVariant(false));
        // The timer is still running its own signal: free it later.
        it->deadline.release()->deleteLater();
        waits_.erase(it);
        service_.bus().send(reply);  // the object stays waiting
        touch();
        return;
    }
}

void CApplicationObject::takePrintedFile(const std::u16string& path) {
    core_.takePrintedFile(path);
    answerWaits(true);
}

void CApplicationObject::abandonWaits() {
    if (!waits_.empty()) answerWaits(false);
}

bool CApplicationObject::setbodytext(const QString& text) { return admit() && (touch(), core_.setbodytext(wide(text))); }
bool CApplicationObject::setbodyfile(const QString& path) { return admit() && (touch(), core_.setbodyfile(wide(path))); }
bool CApplicationObject::sendfax() {
    if (!admit()) return false;
    touch();
    bool sent = core_.sendfax();
    touch();
    return sent;
}
void CApplicationObject::about() {
    if (admit()) touch(), core_.about();
}
int CApplicationObject::getattachmentcount() { return admit() ? (touch(), core_.getattachmentcount()) : 0; }
QString CApplicationObject::getattachmentpath(int index) {
    return admit() ? (touch(), qt(core_.getattachmentpath(index))) : QString();
}
bool CApplicationObject::removeattachment(int index) { return admit() && (touch(), core_.removeattachment(index)); }
void CApplicationObject::reset(bool keepAttachments) {
    if (admit()) touch(), core_.reset(keepAttachments);
}
QString CApplicationObject::getlasterrorstring() { return admit() ? (touch(), qt(core_.getlasterrorstring())) : QString(); }
int CApplicationObject::getlasterror() { return admit() ? (touch(), core_.getlasterror()) : 0; }
void CApplicationObject::Release() {
    if (admit()) service_.release(this);
}

}  // namespace bxfaxapi
