#pragma once
// Exceptions of the database framework: the database error of executed statements, with its items,
// and the transaction errors of the engine.
#include "Ds.Types.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Fb {
class EFbError;
}

enum class TDBEngineCommandExceptionKind {
    Other, NoDataFound, TooManyRows, RecordLocked, UKViolated, FKViolated, ObjNotExists,
    UserPwdInvalid, UserPwdExpired, UserPwdWillExpire, CmdAborted, ServerGone, ServerOutput,
    ArrExecMalfunc, InvalidParams
};

class TDBEngineError {
public:
    TDBEngineError() = default;
    TDBEngineError(int ALevel, int AErrorCode, const QString &AMessage, const QString &AObjName,
                   TDBEngineCommandExceptionKind AKind, int ACmdOffset, int ARowIndex);
    virtual ~TDBEngineError() = default;
    virtual void Assign(const TDBEngineError &ASource);

    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &v) { FMessage = v; }
    int ErrorCode() const { return FErrorCode; }
    void SetErrorCode(int v) { FErrorCode = v; }
    int Level() const { return FLevel; }
    void SetLevel(int v) { FLevel = v; }
    const QString &ObjName() const { return FObjName; }
    void SetObjName(const QString &v) { FObjName = v; }
    TDBEngineCommandExceptionKind Kind() const { return FKind; }
    void SetKind(TDBEngineCommandExceptionKind v) { FKind = v; }
    int CommandTextOffset() const { return FCommandTextOffset; }
    void SetCommandTextOffset(int v) { FCommandTextOffset = v; }
    int RowIndex() const { return FRowIndex; }
    void SetRowIndex(int v) { FRowIndex = v; }

private:
    QString FMessage;
    int FErrorCode = 0;
    int FLevel = 0;
    QString FObjName;
    TDBEngineCommandExceptionKind FKind = TDBEngineCommandExceptionKind::Other;
    int FCommandTextOffset = -1;
    int FRowIndex = -1;
};

class EDBEngineException : public EDatabaseError {
public:
    EDBEngineException();
    EDBEngineException(int ACode, const QString &AMessage);
    EDBEngineException(const EDBEngineException &o);  // deep copy of the items (exceptions are copied when thrown)
    EDBEngineException &operator=(const EDBEngineException &o);
    ~EDBEngineException() override;

    // Built from a database error of the Firebird layer: every item carries the overall kind.
    static EDBEngineException FromFbError(const Fb::EFbError &AError);

    int Code() const { return FCode; }
    void SetCode(int v) { FCode = v; }
    const QString &ObjName() const { return FObjName; }
    void SetObjName(const QString &v) { FObjName = v; }
    const QStringList &Params() const { return FParams; }
    void SetParams(const QStringList &v) { FParams = v; }
    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &v) { FSQL = v; }
    // The system's error code of a failed read or write of the database's file (ENOSPC for a full
    // disk), 0 when the failure was no such thing.
    int SystemCode() const { return FSystemCode; }
    void SetSystemCode(int v) { FSystemCode = v; }

    int ErrorCount() const { return static_cast<int>(FItems.size()); }
    int ErrorCode() const;                      // first non-zero item code, else 0
    TDBEngineCommandExceptionKind Kind() const;  // first item kind other than Other, else Other

    TDBEngineError *AppendError(int ALevel, int AErrorCode, const QString &AMessage, const QString &AObjName,
                                TDBEngineCommandExceptionKind AKind, int ACmdOffset, int ARowIndex);
    void Append(TDBEngineError *AItem);  // takes ownership
    void Remove(TDBEngineError *AItem);  // gives ownership back to the caller
    void Clear();
    void Merge(EDBEngineException &AValue, int AIndex);
    TDBEngineError &GetErrors(int AIndex) const;
    // Fills AValue (made new when null) with this exception's message, code, object name, parameter
    // lines, statement text and copies of its items.
    virtual void Duplicate(std::unique_ptr<EDBEngineException> &AValue) const;

protected:
    virtual TDBEngineError *NewItem() const { return new TDBEngineError(); }

private:
    int FCode = 0;
    QString FObjName;
    std::vector<TDBEngineError *> FItems;  // owned
    QStringList FParams;
    QString FSQL;
    int FSystemCode = 0;
};

class ETransactionException : public Exception { using Exception::Exception; };
class EStartTransactionException : public ETransactionException { using ETransactionException::ETransactionException; };
