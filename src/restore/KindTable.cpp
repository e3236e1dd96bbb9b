#include "restore/KindTable.h"

#include "restore/RestoreRequest.h"

#include <array>

namespace restore {
namespace {

constexpr std::array kKinds{
    KindRow{{u"インストール"}, kApplicationInstall},
    KindRow{{u"システム"}, kModifySettings},
    KindRow{{u"システム(システムチェックポイント)", u"システムチェックポイント"},
            {u"システム(自動復元ポイント)", u"自動復元ポイント"},
            kCheckpoint},
};

}  // namespace

std::span<const KindRow> kindTable() { return kKinds; }

const KindRow* findKind(RestorePointKind kind) {
  if (kind < 0 || static_cast<std::size_t>(kind) >= kKinds.size()) return nullptr;
  return &kKinds[static_cast<std::size_t>(kind)];
}

const Wording& wordingFor(const KindRow& row, bool windows7) {
  return windows7 ? row.windows7 : row.wording;
}

std::uint32_t restorePointTypeFor(RestorePointKind kind) {
  const KindRow* row = findKind(kind);
  return row == nullptr ? kApplicationInstall : row->restorePointType;
}

}  // namespace restore
