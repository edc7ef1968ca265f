// A table of refusal reasons, one row per value of an enumeration that ends
// in Count, with the row's `reason` first: checked at compile time to hold
// every reason in order, and looked up by reason (row 0, None, for a value
// past the end).
#pragma once

#include <cstddef>

namespace trace {

template <typename Row, size_t N> constexpr bool rowsInOrder(const Row (&rows)[N])
{
    using Reason = decltype(Row::reason);
    if (N != size_t(Reason::Count))
        return false;
    for (size_t i = 0; i < N; ++i)
        if (rows[i].reason != Reason(i))
            return false;
    return true;
}

template <typename Row, size_t N>
const Row& rowOf(const Row (&rows)[N], decltype(Row::reason) reason)
{
    return rows[size_t(reason) < N ? size_t(reason) : 0];
}

}  // namespace trace
