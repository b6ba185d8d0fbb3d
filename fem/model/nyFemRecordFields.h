#pragma once

#include "fem/bdf/nyBdfElementAbstract.h"

// How the model's builds see a record field: blank, an integer or a real, whatever the field's
// kind (a union tells which it holds; a character field holding digits counts as an integer).
namespace nyFemRecord {

inline bool isBlank(const nyBdfElementAbstract& record, int index)
{
    const nyBdfField* f = record.field(index);
    if (!f)
        return true;
    switch (f->kind()) {
    case BDF_FIELD_INT:
        return static_cast<const nyBdfFieldInt*>(f)->isBlank();
    case BDF_FIELD_REAL:
        return static_cast<const nyBdfFieldFloat*>(f)->isBlank();
    case BDF_FIELD_UNION: {
        const auto* u = static_cast<const nyBdfFieldUnion*>(f);
        return u->valueKind() == BDF_UNION_KEYWORD && u->intValue() == BDF_KEYWORD_EMPTY;
    }
    default:
        return f->text().trimmed().isEmpty();
    }
}

inline bool holdsInt(const nyBdfElementAbstract& record, int index, int32_t* value = nullptr)
{
    const nyBdfField* f = record.field(index);
    if (!f || isBlank(record, index))
        return false;
    int32_t v = 0;
    if (f->kind() == BDF_FIELD_INT) {
        v = static_cast<const nyBdfFieldInt*>(f)->value();
    } else if (f->kind() == BDF_FIELD_UNION) {
        const auto* u = static_cast<const nyBdfFieldUnion*>(f);
        if (u->valueKind() != BDF_UNION_INT)
            return false;
        v = u->intValue();
    } else if (f->kind() == BDF_FIELD_STRING) {
        bool ok = false;
        v = f->text().trimmed().toInt(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (value)
        *value = v;
    return true;
}

inline bool holdsReal(const nyBdfElementAbstract& record, int index)
{
    return record.realGiven(index);
}

inline bool isTextField(const nyBdfElementAbstract& record, int index)
{
    const nyBdfField* f = record.field(index);
    return f && (f->kind() == BDF_FIELD_STRING ||
                 (f->kind() == BDF_FIELD_UNION &&
                  static_cast<const nyBdfFieldUnion*>(f)->valueKind() == BDF_UNION_KEYWORD));
}

// An integer field's value, the blank value when blank or not an integer.
inline int32_t intOrBlank(const nyBdfElementAbstract& record, int index)
{
    int32_t v = BDF_BLANK_INT;
    return holdsInt(record, index, &v) ? v : BDF_BLANK_INT;
}

} // namespace nyFemRecord
