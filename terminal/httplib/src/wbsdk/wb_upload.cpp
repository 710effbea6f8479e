// Upload forms of the two upload APIs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "http_stack/httpstack.h"
#include "http_stack/lohttpinner.h"
#include "httplib/loHttpUtil.h"
#include "httplib/loTextConv.h"
#include "httplib/wbSdk.h"
#include "lohttp/lohttp_internal.h"

namespace {

constexpr size_t kMaxUploadText = 2048;
constexpr size_t kMaxFormItem = 32767;

std::string ContentTypeOf(const std::string& fileName) {
  struct TType {
    const char* ext;
    const char* type;
  };
  static const TType kTypes[] = {{"jpg", "image/jpeg"}, {"gif", "image/gif"},
                                 {"png", "image/png"},  {"bmp", "image/bmp"},
                                 {"txt", "text/plain"}};
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos) return "unknown";
  const std::string ext = fileName.substr(dot + 1);
  if (ext.size() != 3) return "unknown";
  for (const auto& t : kTypes)
    if (ext == t.ext) return t.type;
  return "unknown";
}

// The form text (at most 2048 characters) split at "&": each piece (cut to
// 32,767 characters) with an "=" is a field, its value percent-decoded; then
// one "file" part per path, at most 10.
void ReadUploadForm(const void* descriptor, std::vector<lohttp::TLoHttpFormPart>* parts) {
  const auto* form = static_cast<const TWbSdkUploadForm*>(descriptor);
  const size_t textLen = strnlen(form->formText, kMaxUploadText);
  const std::string text(form->formText, textLen);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    std::string item = text.substr(pos, amp - pos);
    if (item.size() > kMaxFormItem) item.resize(kMaxFormItem);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) {
      const std::string raw = item.substr(eq + 1);
      std::string value(raw.size() + 1, '\0');
      GetStringFromUrl(&value[0], raw.c_str());
      value.resize(strlen(value.c_str()));
      lohttp::TLoHttpFormPart part;
      part.kind = 0;
      part.name = item.substr(0, eq);
      part.data = value;
      parts->push_back(part);
    }
    pos = amp + 1;
  }
  int count = form->fileCount;
  if (count < 0) count = 0;
  if (count > kWbSdkMaxUploadFiles) count = kWbSdkMaxUploadFiles;
  for (int i = 0; i < count; ++i) {
    const std::string path(form->paths[i], strnlen(form->paths[i], sizeof(form->paths[i])));
    lohttp::TLoHttpFormPart part;
    part.kind = 1;
    part.name = "file";
    part.data = path;
    const size_t slash = path.rfind('/');
    part.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    part.contentType = ContentTypeOf(part.fileName);
    parts->push_back(part);
  }
}

// Whoever links the upload forms gives the transfer layer their reader.
[[maybe_unused]] const bool g_bFormReaderSet = (lohttp::loHttpSetFormReader(&ReadUploadForm), true);

// Files are read whole into memory; anything larger is left out.
constexpr long kMaxUploadFile = 64L * 1024 * 1024;

char* ReadWholeFile(const char* path, uint64_t* length) {
  *length = 0;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return nullptr;
  char* data = nullptr;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || size > kMaxUploadFile || fseek(f, 0, SEEK_SET) != 0) {
    if (size > kMaxUploadFile) SdkLogPrintf("upload: a file of %ld bytes is left out \n", size);
    fclose(f);
    return nullptr;
  }
  data = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
  if (data != nullptr) {
    const size_t got = fread(data, 1, static_cast<size_t>(size), f);
    if (got < static_cast<size_t>(size)) {
      free(data);
      data = nullptr;
    } else {
      *length = static_cast<uint64_t>(size);
    }
  }
  fclose(f);
  return data;
}

}  // namespace

TWbSdkUploadForm* wbNewUploadForm() {
  auto* form = new (std::nothrow) TWbSdkUploadForm();
  return form;
}

void wbFreeUploadForm(void* form) {
  auto* f = static_cast<TWbSdkUploadForm*>(form);
  if (f == nullptr) return;
  for (char* p : f->allContents) free(p);
  delete f;
}

void wbAddFormField(void* context, void* arg, TWbSdkFormAdd formAdd, const char* name,
                    const char* value) {
  if (formAdd == nullptr || name == nullptr || value == nullptr) return;
  char* decoded = nullptr;
  const int n = loHttpUrlDecode(&decoded, value, 0);
  const char* contents = n > 0 && decoded != nullptr ? decoded : value;
  formAdd(context, arg, emWbForm_Name, name, emWbForm_Contents, contents, emWbForm_End);
  free(decoded);
}

int wbBuildUploadForm(void* context, void* arg, TWbSdkFormAdd formAdd, TWbSdkUploadForm* form) {
  if (formAdd == nullptr || form == nullptr) return 0;
  int added = 0;
  const std::string text(form->formText, strnlen(form->formText, sizeof(form->formText)));
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(pos, amp - pos);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0 && eq + 1 < pair.size()) {
      wbAddFormField(context, arg, formAdd, pair.substr(0, eq).c_str(),
                     pair.substr(eq + 1).c_str());
      ++added;
    }
    pos = amp + 1;
  }
  int count = form->fileCount;
  if (count < 0) count = 0;
  if (count > kWbSdkMaxUploadFiles) count = kWbSdkMaxUploadFiles;
  for (int i = 0; i < count; ++i) {
    const char* path = form->paths[i];
    if (strnlen(path, sizeof(form->paths[i])) == 0 ||
        strnlen(path, sizeof(form->paths[i])) == sizeof(form->paths[i]))
      continue;
    uint64_t length = 0;
    char* data = ReadWholeFile(path, &length);
    if (data == nullptr) continue;
    form->allContents.push_back(data);  // every file stays until the form is freed
    form->contents = data;
    form->length = length;
    if (length == 0) continue;
    char* name = GbkToUtf8Dup(path, nullptr);
    if (name == nullptr) continue;
    formAdd(context, arg, emWbForm_Name, form->fieldName, emWbForm_Buffer, name,
            emWbForm_BufferPtr, data, emWbForm_BufferLength, static_cast<long>(length),
            emWbForm_End);
    free(name);
    ++added;
  }
  return added;
}
