#pragma once
// The order of values in indexes, searches and filters. Every comparison is a total order, so a
// sorted view is the same whatever order its rows were loaded in.
#include "Ds.Record.h"
#include <QStringView>

namespace Ds {
// Letters first without accents and case ("Água" beside "agua", before "Zinco"), then accents
// (plain first), then case (small first), then the code units; only equal texts compare equal.
// caseIns stops after accents.
int CompareText(QStringView a, QStringView b, bool caseIns);
// The first step of that order alone: letters without accents and case, then length. Every text
// order above refines it, so texts equal here stand together in any sorted view.
int CompareTextLetters(QStringView a, QStringView b);
// Field i of two records: nulls first, NaN after every number; partial compares a text only as far
// as b's length (Locate's partial key).
int CompareValues(TFieldType t, const TRecordData &a, const TRecordData &b, int i, const TRecordLayout &l, bool caseIns,
                  bool partial = false);
}  // namespace Ds
