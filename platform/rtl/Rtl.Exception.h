#pragma once
// Base of every failure the programs raise: a message for the user, in Portuguese as the system words it.
#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    void SetMessage(const QString &message) { FMessage = message; FUtf8 = message.toUtf8(); }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A text that does not read as the number, date or time asked for.
class EConvertError : public Exception { using Exception::Exception; };
// A value outside the range its target can hold (an index, an integer, a date).
class ERangeError : public Exception { using Exception::Exception; };
// An argument that the called routine cannot take.
class EArgumentException : public Exception { using Exception::Exception; };
