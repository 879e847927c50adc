// The status vocabularies and fixed texts that records carry.
//
// Parse statuses are filled by the readers, use statuses and priorities by the
// analysis pass, PENDING by the planning pass. They live in one header so the
// record defaults and every pass share one spelling.

#ifndef QUORVANE_MODELS_VOCABULARY_H_
#define QUORVANE_MODELS_VOCABULARY_H_

namespace quorvane::models {

// Parse status.
inline constexpr const char* DIRECT = "可直接解析";
inline constexpr const char* SPECIAL = "需特殊处理";
inline constexpr const char* UNAVAILABLE = "暂无法解析";
inline constexpr const char* NOT_PARSED = "尚未解析";

// Use status.
inline constexpr const char* READY = "可直接使用";
inline constexpr const char* NEEDS_WORK = "整理后使用";
inline constexpr const char* NOT_READY = "暂不能使用";
inline constexpr const char* NOT_JUDGED = "尚未判断";

// Priority ("" means none).
inline constexpr const char* HIGH = "优先处理";
inline constexpr const char* MEDIUM = "建议处理";
inline constexpr const char* LOW = "后续优化";

// The knowledge base of files that cannot be placed.
inline constexpr const char* PENDING = "待确认资料";

// The scan status of every record, and the extension of a name without one.
inline constexpr const char* SCANNED = "已盘点";
inline constexpr const char* NO_EXTENSION = "无扩展名";

}  // namespace quorvane::models

#endif  // QUORVANE_MODELS_VOCABULARY_H_
