// A wrapper in a header serves the files that include it.
inline std::string text(const char* key) { return QMBundleText(key); }
