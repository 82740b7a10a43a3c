// Class identifiers of window classes, for casts and scripts.
#pragma once

namespace TS50
{
// A class identifier: the address of a static function of the class. For window classes that scripts
// create by type name it is the class's factory function, so the same address serves as the creator
// registered under the type name; other classes answer the address of their class-id function.
using TClassId = void (*)();

template <typename F> TClassId MakeClassId(F function)
{
    return reinterpret_cast<TClassId>(function);
}
} // namespace TS50
