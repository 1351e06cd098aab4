#pragma once
// What the HTTP client raises. Every message names the URL of the call; none carries a header
// value, a body or a credential.
#include "Rtl.Exception.h"

class EHttpError : public Exception {
public:
    EHttpError(const QString &message, const QString &url) : Exception(message), FUrl(url) {}
    const QString &Url() const { return FUrl; }

private:
    QString FUrl;
};

// No answer could be had: name resolution, refused or dropped connection, TLS failure.
class EHttpConnection : public EHttpError { using EHttpError::EHttpError; };
// The call's time limit ran out before the answer was complete.
class EHttpTimeout : public EHttpError { using EHttpError::EHttpError; };
// An answer arrived but is not what the caller expects: a body that is not JSON, a missing member,
// a member of another type.
class EHttpReply : public EHttpError { using EHttpError::EHttpError; };
// The request itself cannot be sent as built: a malformed address, a header with a line break.
class EHttpInvalidRequest : public EHttpError { using EHttpError::EHttpError; };
