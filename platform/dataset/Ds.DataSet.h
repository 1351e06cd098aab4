#pragma once
// The in-memory data set of both programs: typed fields, a cursor over cached rows, edit states,
// a change log that is applied as generated SQL, client-side indexes, Locate/FindKey and filters.
// Rows live in a store that clone cursors share; every cursor keeps its own position, index and
// filter. Values convert between kinds (a number read as text, a text as a date) with the fixed
// Brazilian format settings.
#include "Ds.Types.h"
#include "Rtl.Currency.h"
#include "Rtl.DateTime.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
struct TDataStore;
struct TDataRow;
class TRecordData;

// One column of a data set, bound to the data set's current record (or the record being edited).
class TField {
public:
    const QString &FieldName() const { return FDef.Name; }
    TFieldType DataType() const { return FDef.DataType; }
    int Size() const { return FDef.Size; }  // characters of a text, decimals of an FMTBcd
    int Precision() const { return FDef.Precision; }
    int Index() const { return FIndex; }  // position in the data set, from 0
    int FieldNo() const { return FIndex + 1; }
    const QString &Origin() const { return FDef.Origin; }
    const QString &Relation() const { return FDef.Relation; }
    bool Required() const { return FDef.Required; }
    void SetRequired(bool v) { FDef.Required = v; }
    bool ReadOnly() const { return FDef.ReadOnly; }
    void SetReadOnly(bool v) { FDef.ReadOnly = v; }
    TProviderFlags ProviderFlags() const { return FProviderFlags; }
    void SetProviderFlags(TProviderFlags f) { FProviderFlags = f; }
    TDataSet &DataSet() const { return *FDataSet; }

    // Presentation
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FDef.Name : FDisplayLabel; }
    void SetDisplayLabel(const QString &v);
    // FormatFloat mask for numbers, FormatDateTime pattern for dates; empty: default text.
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &v);
    // Qt::Alignment value; 0 = right for numbers, left for the rest.
    int Alignment() const;
    void SetAlignment(int a) { FAlignment = a; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);  // grids show or hide the column at once
    int DisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int w) { FDisplayWidth = w; }
    // Called for DisplayText (displayText true) and Text (false) instead of the default text.
    using TGetTextEvent = std::function<QString(TField &sender, bool displayText)>;
    void SetOnGetText(TGetTextEvent e) { FOnGetText = std::move(e); }
    // A check-box column: text equal to checked/unchecked (letter case ignored) is checked/unchecked,
    // any other text is shown checked and greyed. Boolean fields are check columns by nature.
    void SetCheckValues(const QString &checked, const QString &unchecked);
    bool IsCheckColumn() const { return FCheck || FDef.DataType == TFieldType::ftBoolean; }
    void SetCheck(bool v) { FCheck = v; }
    const QString &ValueChecked() const { return FValueChecked; }
    const QString &ValueUnChecked() const { return FValueUnChecked; }

    QString DisplayText() const;
    QString Text() const;

    // Values
    bool IsNull() const;
    void Clear();
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    QString AsString() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // The exact decimal of an FMTBcd field (other numbers at four decimals).
    TBcd AsBcd() const;
    // Null: invalid QVariant; integers qlonglong, floats double, Currency as double, dates double
    // (TDateTime), booleans bool, texts QString, blobs QByteArray, exact decimals TBcd.
    QVariant AsVariant() const;
    QVariant Value() const { return AsVariant(); }
    QVariant OldValue() const;  // as loaded or last applied

    void SetAsInteger(int v) { SetAsLargeInt(v); }
    void SetAsLargeInt(int64_t v);
    void SetAsFloat(double v);
    void SetAsCurrency(Currency v);
    void SetAsString(const QString &v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v);
    void SetAsBytes(const QByteArray &v);
    void SetAsBcd(TBcd v);  // ERangeError for a value beyond 64 bits at the field's scale
    // Accepts the kinds AsVariant gives, plus QDate/QDateTime/QTime; an invalid QVariant clears.
    void SetAsVariant(const QVariant &v);
    void SetValue(const QVariant &v) { SetAsVariant(v); }

private:
    friend class TDataSet;
    TField(TDataSet *ds, int index, TFieldDef def) : FDataSet(ds), FIndex(index), FDef(std::move(def)) {}
    [[noreturn]] void AccessError(const QString &typeName) const;
    void CheckWritable() const;

    TDataSet *FDataSet;
    int FIndex;
    TFieldDef FDef;
    TProviderFlags FProviderFlags = TProviderFlag::pfInUpdate | TProviderFlag::pfInWhere;
    QString FDisplayLabel;
    QString FDisplayFormat;
    int FAlignment = 0;
    bool FVisible = true;
    int FDisplayWidth = 0;
    TGetTextEvent FOnGetText;
    bool FCheck = false;
    QString FValueChecked = QStringLiteral("True");
    QString FValueUnChecked = QStringLiteral("False");
};

// Fast row loading for readers of query results and streams: fill one row, then Post it. Values
// are stored in the field's own kind (an integer given for a float column becomes a float);
// kinds that cannot convert (text into a number column) raise EDatabaseError.
class TRowWriter {
public:
    void SetNull(int field);
    void SetInt(int field, int64_t v);
    void SetDouble(int field, double v);  // float, date, time, date-time
    void SetCurrency(int field, Currency v);
    void SetScaled(int field, int64_t v, int scale);  // value * 10^-scale, exact into an FMTBcd field
    void SetBool(int field, bool v);
    void SetString(int field, const QString &v);  // cut to the field's size
    void SetBytes(int field, const QByteArray &v);
    void Post();  // appends the row (no change log) and starts a new, all-null one

private:
    friend class TDataSet;
    explicit TRowWriter(TDataSet &ds);
    TDataSet &FDataSet;
    std::vector<uint64_t> FSlots;
    std::vector<uint8_t> FNull;
    std::vector<QString> FStrings;
    std::vector<QByteArray> FBytes;
};

// What the grid model listens to.
enum class TDataEvent {
    deDataSetChange,  // opened, closed, re-sorted, re-filtered, reloaded: everything may differ
    deRecordChange,   // values of the current record changed (arg: its row)
    deScroll,         // the current record moved (arg: new row)
    deStateChange,    // browse/edit/insert
    deRowsChanged,    // rows were added or changed in bulk: the row set may differ anywhere
    deDestroying,     // the data set is going away
    // Single rows, told after the view changed (arg: view position):
    deRowInserted,    // a row came into the view at arg
    deRowRemoved,     // the row at arg left the view
    deRowMoved,       // the row at arg moved to arg2 (its position after the move)
};

class TDataSet {
public:
    using TNotifyEvent = std::function<void(TDataSet &)>;
    using TFilterRecordEvent = std::function<bool(TDataSet &)>;
    using TObserver = std::function<void(TDataEvent, int)>;
    using TRowObserver = std::function<void(TDataEvent, int arg, int arg2)>;
    using TBookmark = uint64_t;  // a row's id; 0: none

    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // Structure. FieldDefs are edited while the data set is closed (EDatabaseError while open: the
    // rows are laid out by them); CreateDataSet opens it empty.
    std::vector<TFieldDef> &FieldDefs();
    const std::vector<TFieldDef> &FieldDefs() const { return FFieldDefs; }
    TDataSet &AddFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false);
    void CreateDataSet();
    // Opens with the field definitions and fills rows through the writer; AfterOpen fires at the end.
    void LoadRows(const std::function<void(TRowWriter &)> &fill);
    // Appends rows through the writer to an open data set, outside the change log.
    void AppendRows(const std::function<void(TRowWriter &)> &fill);
    void Close();
    void EmptyDataSet();  // removes every row, change log included
    bool Active() const { return FActive; }
    TDataSetState State() const { return FState; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField &Fields(int i) const;
    TField &FieldByName(const QString &name) const;  // EDatabaseError "Field 'X' not found"
    TField *FindField(const QString &name) const;
    QStringList FieldNames() const;

    // Cursor
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecNo() const;  // 1-based, 0 when empty or inserting a new row
    void SetRecNo(int recNo);
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);
    TUpdateStatus UpdateStatus() const;

    // Editing
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    // Appends one row whose field i takes the value of source's field i, for every field of this
    // data set; the source may be a data set of another structure.
    void AppendCopyOf(const TDataSet &source);

    // Change log
    bool LogChanges() const;
    void SetLogChanges(bool v);
    bool UpdatesPending() const { return ChangeCount() > 0; }
    int ChangeCount() const;
    void CancelUpdates();
    void MergeChangeLog();

    // Applying the change log to a base table
    const QString &UpdateTableName() const { return FUpdateTableName; }
    void SetUpdateTableName(const QString &t) { FUpdateTableName = t; }
    TUpdateMode UpdateMode() const { return FUpdateMode; }
    void SetUpdateMode(TUpdateMode m) { FUpdateMode = m; }
    bool QuoteIdentifiers() const { return FQuoteIdentifiers; }
    void SetQuoteIdentifiers(bool q) { FQuoteIdentifiers = q; }
    const QString &AutoIncField() const { return FAutoIncField; }
    void SetAutoIncField(const QString &f);          // EDatabaseError while open
    const QString &GeneratorName() const { return FGeneratorName; }
    void SetGeneratorName(const QString &g);         // EDatabaseError while open
    // Writes the change log in change order; stops at the first failure (maxErrors 0) and returns
    // the number of failed rows. Runs inside the executor's open transaction, or in one of its own
    // that commits on success and rolls back on failure. Applied rows leave the change log only
    // when everything succeeded.
    int ApplyUpdates(IUpdateExecutor &executor, int maxErrors = 0);
    const QStringList &UpdateErrors() const { return FUpdateErrors; }

    // Order and search
    QString IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString &names);  // clears IndexName
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString &name);         // clears IndexFieldNames
    std::vector<TIndexDef> &IndexDefs() { return FIndexDefs; }
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {},
                  const QString &descFields = {});
    bool FindKey(const QVariantList &keyValues);
    void FindNearest(const QVariantList &keyValues);
    bool Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options = {});
    bool Locate(const QString &keyField, const QVariant &keyValue, TLocateOptions options = {})
    {
        return Locate(keyField, QVariantList{keyValue}, options);
    }

    // Filtering: the text filter (a small set of forms, see Ds.Filter.h) and the record event.
    const QString &Filter() const { return FFilterText; }
    void SetFilter(const QString &text);  // EDatabaseError for a text outside the supported forms
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool v);
    void SetOnFilterRecord(TFilterRecordEvent e);

    // A second cursor over source's rows: its own position, index and filter; changes through
    // either are seen by both. reset: start without source's index and filter settings.
    void CloneCursor(TDataSet &source, bool reset = true);

    // Events
    void SetAfterOpen(TNotifyEvent e) { FAfterOpen = std::move(e); }
    void SetAfterScroll(TNotifyEvent e) { FAfterScroll = std::move(e); }
    void SetBeforePost(TNotifyEvent e) { FBeforePost = std::move(e); }
    void SetAfterPost(TNotifyEvent e) { FAfterPost = std::move(e); }
    void SetAfterCancel(TNotifyEvent e) { FAfterCancel = std::move(e); }
    void SetAfterDelete(TNotifyEvent e) { FAfterDelete = std::move(e); }
    void SetAfterClose(TNotifyEvent e) { FAfterClose = std::move(e); }

    // Controls (grid models) stop following while disabled; EnableControls refreshes them once.
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    int AddObserver(TObserver o);
    int AddRowObserver(TRowObserver o);  // also gets the second argument (deRowMoved's target)
    void RemoveObserver(int id);

    // Reading a row without moving the cursor (for grids): fields read row `row` (0-based view
    // position) while the scope lives; no events fire.
    class TRowScope {
    public:
        TRowScope(const TDataSet &ds, int row);
        ~TRowScope();
        TRowScope(const TRowScope &) = delete;
        TRowScope &operator=(const TRowScope &) = delete;

    private:
        const TDataSet &FDataSet;
        const TDataRow *FSaved;
    };
    // The 0-based view position of the current record, -1 when none.
    int CurrentRow() const { return FActive && FCur >= 0 && FState != TDataSetState::dsInsert ? FCur : -1; }

    // Commands for the pending changes, in the order ApplyUpdates would run them (no sequence
    // values are drawn). For logs and tests.
    std::vector<TUpdateCommand> PendingUpdateCommands() const;

private:
    friend class TField;
    friend class TRowWriter;
    friend struct TDataStore;
    friend class TUpdateSqlBuilder;
    friend class TFilterParser;

    void CheckActive() const;
    void CheckBrowse();
    void BuildFields();
    void Attach(std::shared_ptr<TDataStore> store);
    void Detach();
    void RebuildView(const TDataRow *keep);
    void RebuildView(uint64_t keepId);
    uint64_t CurrentId() const;  // id of the row under the cursor, 0 when none
    void EnsureView() const;
    void MarkViewDirty();
    bool Accepts(const TDataRow *row) const;
    static bool Visible(const TDataRow *row);  // in views at all (not deleted)
    bool Passes(const TDataRow *row) const;    // through the filter
    bool RowLess(const TDataRow *a, const TDataRow *b) const;
    struct TSortField {
        int Field;
        bool Desc;
        bool CaseIns;
    };
    struct TInexactKey {
        int At = -1;  // the first key value its field's scale cannot hold, -1 when none
        int Dir = 0;  // 1: stored above the value, -1: below
    };
    TRecordData BuildKey(const std::vector<TSortField> &fields, const QVariantList &values, TInexactKey *inexact = nullptr) const;
    int CompareSorted(const TRecordData &row, const TRecordData &key, int n) const;
    void PrepareKeySearch(const QVariantList &keyValues);  // FindKey and FindNearest: index, key count, view
    std::vector<TSortField> ResolveIndex() const;
    void ApplyIndex();
    const TRecordData &ReadData() const;
    TRecordData &WriteData();
    void SetFieldChanged(int field);
    void Notify(TDataEvent e, int arg, int arg2 = -1);
    // Puts the row where this cursor's order and filter want it; `old` is where the view held it
    // (-1: not in it). Returns its place, -1 when it is not in the view.
    int PlaceRow(TDataRow *row, int old);
    int PlaceInView(const TDataRow *row) const;  // the row's place in a view in order, -1 when none
    void DropRow(const TDataRow *row);
    void DropAt(int pos);
    void DoAfterScroll();
    int PositionOf(const TDataRow *row) const;
    int PositionOfId(uint64_t id) const;

    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::shared_ptr<TDataStore> FStore;
    mutable std::vector<TDataRow *> FView;
    std::vector<TDataRow *> FOrder;  // every visible row in index order, for filters to reuse
    uint64_t FOrderVersion = 0;       // the store's version FOrder was built at
    bool FViewWhole = false;          // FView holds every visible row in index order
    mutable bool FViewDirty = false;
    mutable uint64_t FDirtyKeepId = 0;
    mutable int FCur = -1;
    bool FActive = false;
    TDataSetState FState = TDataSetState::dsInactive;
    bool FBof = true;
    bool FEof = true;
    std::unique_ptr<TRecordData> FEditBuffer;
    uint64_t FEditRowId = 0;  // the row an edit belongs to, wherever it moves meanwhile
    uint64_t FInsertBeforeId = 0;
    bool FLogChanges = true;
    std::vector<bool> FModifiedFields;
    mutable const TDataRow *FDisplayRow = nullptr;

    QString FIndexFieldNames;
    QString FIndexName;
    std::vector<TIndexDef> FIndexDefs;
    std::vector<TSortField> FSort;

    QString FFilterText;
    std::function<bool(const TDataSet &)> FTextFilter;
    bool FFiltered = false;
    TFilterRecordEvent FOnFilterRecord;

    QString FUpdateTableName;
    TUpdateMode FUpdateMode = TUpdateMode::upWhereKeyOnly;
    bool FQuoteIdentifiers = false;
    QString FAutoIncField;
    QString FGeneratorName;
    QStringList FUpdateErrors;

    TNotifyEvent FAfterOpen, FAfterScroll, FBeforePost, FAfterPost, FAfterCancel, FAfterDelete, FAfterClose;
    int FDisableCount = 0;
    bool FPendingRefresh = false;
    std::vector<std::pair<int, TRowObserver>> FObservers;
    int FNextObserverId = 1;
};
