/*
 * Walks one level recursively. For each field name and each of its instances, it enters the
 * instance and reports its values in order. If the instance has a block, it enters the block and
 * recurses before ending the instance. The visitor sees BeginField, Values, EndValues, an optional
 * BeginBlock/EndBlock pair, then EndField.
 */
#include "tree/FieldWalk.h"

namespace moxsdk_2012_0
{

bool WalkFieldLevel(KMoxFile& file, FieldVisitor& visitor, std::string& error)
{
    for (int f = 0; f < file.FieldCount(); ++f)
    {
        const KString name = file.FieldName(f);
        const int instances = file.FieldInstanceCountAt(f);
        for (int i = 0; i < instances; ++i)
        {
            if (!file.BeginFieldAt(f, i))
            {
                error = "field " + name.Str() + " cannot be read";
                return false;
            }
            visitor.BeginField(name.View());
            const int values = file.ValueCount();
            for (int v = 0; v < values; ++v)
                visitor.Value(v, ReadFieldValue(file));
            visitor.EndValues();
            if (file.HasBlock())
            {
                if (!file.EnterBlock())
                {
                    error = "the block of field " + name.Str() +
                            " cannot be read: " + file.LastErrorText().Str();
                    return false;
                }
                visitor.BeginBlock();
                const bool ok = WalkFieldLevel(file, visitor, error);
                // The block is left even when the inner walk failed; the visitor then gets no
                // EndBlock.
                file.LeaveBlock();
                if (!ok)
                    return false;
                visitor.EndBlock();
            }
            visitor.EndField();
            file.EndField();
        }
    }
    return true;
}

} // namespace moxsdk_2012_0
