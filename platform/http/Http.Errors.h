#pragma once
// What the HTTP client raises. Every message names the URL of the call; none carries a header
// value, a body or a credential.
#include "Rtl.Exception.h"

class EHttpError : public Exception {
public:
    EHttpError(const QString &message, const QString &url, bool requestSent = false)
        : Exception(message), FUrl(url), FRequestSent(requestSent)
    {
    }
    const QString &Url() const { return FUrl; }
    // The request went out whole before the call failed: the peer may have acted on it although
    // its answer never came (a POST may have been stored).
    bool RequestSent() const { return FRequestSent; }

private:
    QString FUrl;
    bool FRequestSent = false;
};

// No answer could be had: name resolution, refused or dropped connection, TLS failure.
class EHttpConnection : public EHttpError { using EHttpError::EHttpError; };
// The call's time limit ran out before the answer was complete.
class EHttpTimeout : public EHttpError { using EHttpError::EHttpError; };
// The caller stopped the call (IRequest::Interruption) before it ended.
class EHttpInterrupted : public EHttpError { using EHttpError::EHttpError; };
// An answer arrived but is not what the caller expects: a body that is not JSON, a missing member,
// a member of another type.
class EHttpReply : public EHttpError { using EHttpError::EHttpError; };
// The answer's body went past the request's ceiling; nothing beyond it was received.
class EHttpTooLarge : public EHttpReply { using EHttpReply::EHttpReply; };
// The request itself cannot be sent as built: a malformed address, a header with a line break.
class EHttpInvalidRequest : public EHttpError { using EHttpError::EHttpError; };
