#pragma once

#include <string>

namespace platform::detail {

// Removes the file or folder with all its content, read-only files included,
// removing a link (symbolic link or junction) as a link without following it
// out of the tree; ignores every error.
void remove_tree(const std::wstring& path) noexcept;

}  // namespace platform::detail
