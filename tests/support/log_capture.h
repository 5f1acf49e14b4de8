/*
 * Swaps in a Qt message handler that stores each message as "category: text" and puts the earlier
 * handler back at the end. Meanwhile nothing is passed on to the earlier handler.
 */
#pragma once
// Collects what the code under test writes to the debug console, for as long as it lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vt::test {

class LogCapture {
public:
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (LogCapture* self = current())
                self->lines_.append(QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + text);
        });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    QString all() const { return lines_.join(QLatin1Char('\n')); }

private:
    // The handler is a plain function pointer and cannot capture the object, so it finds it here.
    // There is one slot, hence one capture at a time.
    static LogCapture*& current() {
        static LogCapture* instance = nullptr;
        return instance;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

}  // namespace vt::test
