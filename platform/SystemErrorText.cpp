/*
 * Maps an errno value to the Japanese reason text the program's messages use; some related errors
 * share one text: EACCES and EPERM, EMFILE and ENFILE, EBUSY and ETXTBSY.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace zeruba::platform {

std::string systemErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "アクセスが拒否されました";
    case ENOENT:
        return "ファイルまたはフォルダがありません";
    case ENOTDIR:
        return "パスの途中にフォルダでないものがあります";
    case EISDIR:
        return "フォルダです";
    case ENOSPC:
        return "ディスクの空き容量が不足しています";
    case EDQUOT:
        return "ディスクの使用量の上限に達しました";
    case EFBIG:
        return "ファイルが大きすぎます";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case EIO:
        return "入出力エラーが発生しました";
    case ENAMETOOLONG:
        return "パスが長すぎます";
    case ELOOP:
        return "シンボリックリンクが循環しています";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case ENOMEM:
        return "メモリが不足しています";
    case EBUSY:
    case ETXTBSY:
        return "ファイルが使用中です";
    default:
        // Any other value, 0 included, gives the general text with the number written into it, so
        // 5000 shows as 5000.
        return "システムエラーが発生しました（エラー番号 " + std::to_string(error) + "）";
    }
}

} // namespace zeruba::platform
