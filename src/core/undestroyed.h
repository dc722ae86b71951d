#pragma once

/// Static data whose destructor never runs. A server may exit without stopping the provider, and the polling thread
/// must not find its data destroyed under it. An orderly stop empties such data, so unloading the library leaks
/// nothing.
template <class Value>
union Undestroyed {
    Undestroyed() : value() {}
    ~Undestroyed() {} // NOLINT(modernize-use-equals-default): the default would be deleted

    Value value;
};
