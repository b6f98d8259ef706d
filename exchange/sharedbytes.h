// Bytes that the views showing them, the records holding them and whoever else needs them
// share instead of copying.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class SharedBytes {
public:
    SharedBytes() = default;
    // Bytes of their own.
    explicit SharedBytes(std::string bytes) {
        auto owned = std::make_shared<const std::string>(std::move(bytes));
        m_bytes = *owned;
        m_owner = std::move(owned);
    }
    // The first size bytes of a buffer, which its other owners leave alone while it is shared.
    SharedBytes(std::shared_ptr<const char[]> buffer, size_t size)
        : m_owner(std::move(buffer)), m_bytes(static_cast<const char*>(m_owner.get()), size) {}

    std::string_view View() const { return m_bytes; }

private:
    std::shared_ptr<const void> m_owner;
    std::string_view m_bytes;
};
