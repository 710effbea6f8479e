// The XML cursor document.
#include "mterrcode/xmlcursordoc.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Skips to the end of pchEnd; returns the position behind it or dwLen.
size_t SkipPast(const char* p, size_t i, size_t dwLen, const char* pchEnd) {
  const size_t n = strlen(pchEnd);
  // The bound keeps memcmp inside the text. A missing end mark yields dwLen, which ends the
  // caller's scan.
  for (; i + n <= dwLen; i++) {
    if (memcmp(p + i, pchEnd, n) == 0) return i + n;
  }
  return dwLen;
}

// Reads a whole file of at most MT_XML_FILE_MAX bytes; false when it cannot
// be read or is larger.
bool ReadSmallFile(const char* pchPath, std::string* pstrOut) {
  FILE* f = fopen(pchPath, "rb");
  if (f == nullptr) return false;
  struct stat st {};
  // Checked on the open handle, so the size and type belong to the file that is read here.
  // Directories and devices are refused.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<u64>(st.st_size) > MT_XML_FILE_MAX) {
    fclose(f);
    return false;
  }
  pstrOut->clear();
  char achBuf[4096];
  size_t n;
  while ((n = fread(achBuf, 1, sizeof(achBuf), f)) > 0) {
    // Counted again while reading, because the file may grow after fstat; the string never exceeds
    // the limit.
    if (pstrOut->size() + n > MT_XML_FILE_MAX) {
      fclose(f);
      return false;
    }
    pstrOut->append(achBuf, n);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

}  // namespace

// Scans the raw text without building nodes, so it can run before the recursive parser. For
// <a><b/></a> the depth goes 1, 2, 1, 0; with nMaxDepth 1 the answer is TRUE, since b counts
// before its "/>" is seen.
BOOL32 MtXmlNestsDeeperThan(const char* p, size_t dwLen, int nMaxDepth) {
  if (p == nullptr) return FALSE;
  int depth = 0;
  size_t i = 0;
  while (i < dwLen) {
    if (p[i] != '<') {
      i++;
      continue;
    }
    if (i + 1 >= dwLen) break;
    const char c = p[i + 1];
    if (c == '/') {
      // Stray closing tags must not push the depth below zero, or they would hide the same number
      // of later opening tags.
      if (depth > 0) depth--;
      i = SkipPast(p, i + 2, dwLen, ">");
      continue;
    }
    if (c == '?') {
      i = SkipPast(p, i + 2, dwLen, "?>");
      continue;
    }
    if (c == '!') {
      // Comments and CDATA are tested before the general case because they may contain '>' ahead
      // of their real end.
      if (i + 4 <= dwLen && memcmp(p + i, "<!--", 4) == 0) {
        i = SkipPast(p, i + 4, dwLen, "-->");
      } else if (i + 9 <= dwLen && memcmp(p + i, "<![CDATA[", 9) == 0) {
        i = SkipPast(p, i + 9, dwLen, "]]>");
      } else {
        i = SkipPast(p, i + 2, dwLen, ">");
      }
      continue;
    }
    // An opening tag; quoted attribute values may hold '>'.
    if (++depth > nMaxDepth) return TRUE;
    size_t j = i + 1;
    char quote = 0;
    for (; j < dwLen; j++) {
      const char d = p[j];
      // Inside quotes just the same quote character ends the value, so in <a b="x>y'"> the tag
      // ends at the last '>'.
      if (quote != 0) {
        if (d == quote) quote = 0;
      } else if (d == '"' || d == '\'') {
        quote = d;
      } else if (d == '>') {
        break;
      }
    }
    // A self-closing tag opens no level, so its count is taken back. A tag cut off by the end of
    // the text stays counted.
    if (j < dwLen && j > i + 1 && p[j - 1] == '/') depth--;
    i = j + 1;
  }
  return FALSE;
}

CXmlCursorDocument::CXmlCursorDocument() = default;

CXmlCursorDocument::~CXmlCursorDocument() {
  ResetCursor();
  TiXmlNode::Clear();
}

// Forgets the borrowed node pointers but frees nothing and leaves m_dwReady alone. It must
// accompany any drop of the whole tree, or the cursor would dangle.
void CXmlCursorDocument::ResetCursor() {
  m_ptParent = nullptr;
  m_ptCurrent = nullptr;
  m_ptNextChild = nullptr;
}

// Sets the element and the target of the next GoInto, but not m_ptParent: a caller that changes
// level must set the parent itself, while moves among siblings keep it.
void CXmlCursorDocument::MoveTo(TiXmlElement* ptElement) {
  m_ptCurrent = ptElement;
  m_ptNextChild = ptElement != nullptr ? ptElement->FirstChildElement() : nullptr;
}

BOOL32 CXmlCursorDocument::IsRoot(const TiXmlElement* ptElement) {
  return ptElement != nullptr && ptElement == RootElement() ? TRUE : FALSE;
}

bool CXmlCursorDocument::LoadFile(const char* pchPath, TiXmlEncoding eEncoding) {
  // The library drops the old nodes on most of its failure paths too.
  ResetCursor();
  if (pchPath == nullptr) return false;
  std::string strText;
  // An unreadable or oversized file returns before the old nodes are dropped. If the document was
  // ready, GoRoot can still land on the old tree, which is why CErrCodeXmlHandler keeps its own
  // loaded flag.
  if (!ReadSmallFile(pchPath, &strText)) return false;
  if (MtXmlNestsDeeperThan(strText.data(), strText.size(), MT_XML_DEPTH_MAX)) {
    // TinyXML has not run yet at this point, so the old tree is dropped here.
    TiXmlNode::Clear();
    return false;
  }
  if (!TiXmlDocument::LoadFile(pchPath, eEncoding)) return false;
  m_dwReady = 1;
  m_ptParent = nullptr;
  MoveTo(RootElement());
  return true;
}

int CXmlCursorDocument::Parse(const char* pchText) {
  ResetCursor();
  TiXmlNode::Clear();
  // Dropping the nodes does not reset the library's error state. Without this, Error() would still
  // report an earlier failure when a null or too deep text skips the parser.
  ClearError();
  bool ok = false;
  if (pchText != nullptr && !MtXmlNestsDeeperThan(pchText, strlen(pchText), MT_XML_DEPTH_MAX)) {
    TiXmlDocument::Parse(pchText, nullptr, TIXML_ENCODING_UNKNOWN);
    ok = !Error();
  }
  m_ptParent = nullptr;
  // A parse that stops at an error may leave part of a tree, so the cursor is placed whatever the
  // result.
  MoveTo(RootElement());
  m_dwReady = 1;
  return ok ? 1 : 0;
}

bool CXmlCursorDocument::SaveFile(const char* pchPath) const {
  if (pchPath == nullptr) return false;
  return TiXmlDocument::SaveFile(pchPath);
}

bool CXmlCursorDocument::SaveFile() const { return TiXmlDocument::SaveFile(); }

int CXmlCursorDocument::Print(char* pchBuf, u32* pdwSize) const {
  if (pdwSize == nullptr) return 0;
  if (pchBuf == nullptr || *pdwSize == 0) {
    *pdwSize = 0;
    return 0;
  }
  TiXmlPrinter cPrinter;
  Accept(&cPrinter);
  const size_t n = cPrinter.Size();
  if (n + 1 > *pdwSize) return 0;
  // The zeroing also supplies the terminator, as the copy below takes just the n printed
  // characters.
  memset(pchBuf, 0, *pdwSize);
  memcpy(pchBuf, cPrinter.CStr(), n);
  *pdwSize = static_cast<u32>(n + 1);
  return 1;
}

int CXmlCursorDocument::Clear() {
  ResetCursor();
  // The qualified name is needed: a plain Clear() here would call this method again without end.
  TiXmlNode::Clear();
  m_dwReady = 0;
  return 0;
}

// With ready kept, GoRoot still returns 0 until a root exists again; after Clear it fails at the
// ready check.
int CXmlCursorDocument::ClearNodes() {
  ResetCursor();
  TiXmlNode::Clear();
  return 0;
}

int CXmlCursorDocument::GoRoot() {
  if (m_dwReady == 0) return 0;
  m_ptParent = nullptr;
  MoveTo(RootElement());
  return m_ptCurrent != nullptr ? 1 : 0;
}

// Returns 1 even for a childless element: the cursor element is then null while m_ptParent is set.
// GoUp leads back from there, and AddSibling creates the first child. So CreateRoot("r"), GoInto,
// AddSibling("a") builds a inside r.
int CXmlCursorDocument::GoInto() {
  if (m_ptCurrent == nullptr) return 0;
  m_ptParent = m_ptCurrent;
  MoveTo(m_ptNextChild);
  return 1;
}

int CXmlCursorDocument::GoUp() {
  if (m_dwReady == 0) return 0;
  if (m_ptParent == nullptr) {
    // At the root (or another top-level element) the cursor stays; with
    // neither a cursor element nor a parent there is nowhere to go.
    return m_ptCurrent != nullptr ? 1 : 0;
  }
  // Remembers the element just left, so a following GoInto returns to it and not to the first
  // child.
  m_ptNextChild = m_ptCurrent;
  m_ptCurrent = m_ptParent;
  TiXmlNode* ptUp = m_ptCurrent->Parent();
  // The parent of a top-level element is the document, for which ToElement gives null; a null
  // m_ptParent thus marks the top level.
  m_ptParent = ptUp != nullptr ? ptUp->ToElement() : nullptr;
  return 1;
}

// Unlike GoInto, this fails on a childless element and leaves the cursor where it was.
int CXmlCursorDocument::GoFirstChild() {
  if (m_ptCurrent == nullptr) return 0;
  TiXmlElement* ptChild = m_ptCurrent->FirstChildElement();
  if (ptChild == nullptr) return 0;
  m_ptParent = m_ptCurrent;
  MoveTo(ptChild);
  return 1;
}

int CXmlCursorDocument::GoChild(const char* pchName) {
  if (m_ptCurrent == nullptr || pchName == nullptr) return 0;
  TiXmlElement* ptChild = m_ptCurrent->FirstChildElement(pchName);
  if (ptChild == nullptr) return 0;
  m_ptParent = m_ptCurrent;
  MoveTo(ptChild);
  return 1;
}

int CXmlCursorDocument::GoFirstSibling() {
  if (m_ptCurrent == nullptr) return 0;
  // The root counts as its own first sibling, so the cursor need not move.
  if (IsRoot(m_ptCurrent)) return 1;
  TiXmlNode* ptUp = m_ptCurrent->Parent();
  if (ptUp == nullptr) return 0;
  MoveTo(ptUp->FirstChildElement());
  return 1;
}

int CXmlCursorDocument::GoNextSibling() {
  if (m_ptCurrent == nullptr) return 0;
  TiXmlElement* ptNext = m_ptCurrent->NextSiblingElement();
  if (ptNext == nullptr) return 0;
  MoveTo(ptNext);
  return 1;
}

int CXmlCursorDocument::GoPrevSibling() {
  if (m_ptCurrent == nullptr) return 0;
  TiXmlNode* ptPrev = m_ptCurrent->PreviousSibling();
  if (ptPrev == nullptr || ptPrev->ToElement() == nullptr) return 0;
  MoveTo(ptPrev->ToElement());
  return 1;
}

int CXmlCursorDocument::FindSibling(const char* pchName, BOOL32 bTestOnly) {
  if (m_ptCurrent == nullptr || pchName == nullptr || IsRoot(m_ptCurrent)) return 0;
  TiXmlNode* ptUp = m_ptCurrent->Parent();
  // Searches from the parent's first child, so the match may lie before the cursor or be the
  // cursor element itself.
  TiXmlElement* ptFound = ptUp != nullptr ? ptUp->FirstChildElement(pchName) : nullptr;
  if (ptFound == nullptr) return 0;
  if (!bTestOnly) MoveTo(ptFound);
  return 1;
}

// Looks strictly behind the cursor, so repeated calls step through the elements of one name and
// end with 0.
int CXmlCursorDocument::FindNextSibling(const char* pchName, BOOL32 bTestOnly) {
  if (m_ptCurrent == nullptr || pchName == nullptr || IsRoot(m_ptCurrent)) return 0;
  TiXmlElement* ptFound = m_ptCurrent->NextSiblingElement(pchName);
  if (ptFound == nullptr) return 0;
  if (!bTestOnly) MoveTo(ptFound);
  return 1;
}

int CXmlCursorDocument::GoPath(int nCount, ...) {
  if (m_ptCurrent == nullptr || nCount < 0) return 0;
  // The walk uses a local pointer, so a missing name halfway leaves the cursor untouched. A count
  // of 0 succeeds and stays on the current element.
  TiXmlElement* ptAt = m_ptCurrent;
  va_list ap;
  va_start(ap, nCount);
  for (int i = 0; i < nCount; i++) {
    const char* pchName = va_arg(ap, const char*);
    TiXmlNode* ptNode = pchName != nullptr ? ptAt->FirstChild(pchName) : nullptr;
    ptAt = ptNode != nullptr ? ptNode->ToElement() : nullptr;
    // Leaves the loop instead of returning, so that va_end runs on this path too.
    if (ptAt == nullptr) break;
  }
  va_end(ap);
  if (ptAt == nullptr) return 0;
  // The walk may descend several levels, so the parent is taken from the target and not from the
  // old cursor.
  TiXmlNode* ptUp = ptAt->Parent();
  m_ptParent = ptUp != nullptr ? ptUp->ToElement() : nullptr;
  MoveTo(ptAt);
  return 1;
}

const char* CXmlCursorDocument::GetName() const {
  return m_ptCurrent != nullptr ? m_ptCurrent->Value() : nullptr;
}

const char* CXmlCursorDocument::GetText() const {
  // TinyXML returns text just when it is the element's first child: <e><b/>x</e> gives null.
  return m_ptCurrent != nullptr ? m_ptCurrent->GetText() : nullptr;
}

const char* CXmlCursorDocument::GetAttribute(const char* pchName) const {
  if (m_ptCurrent == nullptr || pchName == nullptr) return nullptr;
  return m_ptCurrent->Attribute(pchName);
}

int CXmlCursorDocument::QueryIntAttribute(const char* pchName, int* pnValue) const {
  if (m_ptCurrent == nullptr || pchName == nullptr || pnValue == nullptr) return TIXML_NO_ATTRIBUTE;
  return m_ptCurrent->QueryIntAttribute(pchName, pnValue);
}

int CXmlCursorDocument::SetAttribute(const char* pchName, const char* pchValue) {
  if (m_ptCurrent == nullptr || pchName == nullptr || pchValue == nullptr) return 0;
  m_ptCurrent->SetAttribute(pchName, pchValue);
  return 1;
}

int CXmlCursorDocument::SetAttribute(const char* pchName, int nValue) {
  if (m_ptCurrent == nullptr || pchName == nullptr) return 0;
  m_ptCurrent->SetAttribute(pchName, nValue);
  return 1;
}

int CXmlCursorDocument::RemoveAttribute(const char* pchName) {
  if (m_ptCurrent == nullptr || pchName == nullptr) return 0;
  m_ptCurrent->RemoveAttribute(pchName);
  return 1;
}

int CXmlCursorDocument::CreateRoot(const char* pchName) {
  if (pchName == nullptr) return 0;
  TiXmlElement* ptNew = new TiXmlElement(pchName);
  // The document takes ownership of the new element. Nothing is cleared first: beside an existing
  // root this adds another top-level element, and GoRoot still lands on the first.
  LinkEndChild(ptNew);
  m_ptCurrent = ptNew;
  m_ptParent = nullptr;
  m_ptNextChild = nullptr;
  m_dwReady = 1;
  return 1;
}

int CXmlCursorDocument::Rename(const char* pchName) {
  if (m_ptCurrent == nullptr || pchName == nullptr) return 0;
  m_ptCurrent->SetValue(pchName);
  return 1;
}

int CXmlCursorDocument::AddSibling(const char* pchName) {
  // Needs a parent element: the root has no siblings here, and a top-level
  // element other than the root has no parent element either.
  if (pchName == nullptr || m_ptParent == nullptr) return 0;
  if (m_ptCurrent == nullptr && RootElement() == nullptr) return 0;
  TiXmlElement* ptNew = new TiXmlElement(pchName);
  // Links the element behind the last child of the parent, not next to the cursor; the parent then
  // owns it.
  m_ptParent->LinkEndChild(ptNew);
  m_ptCurrent = ptNew;
  m_ptNextChild = nullptr;
  return 1;
}

int CXmlCursorDocument::AddText(const char* pchText) {
  if (m_ptCurrent == nullptr || pchText == nullptr) return 0;
  // Existing children stay, and the text goes behind them. The cursor and its GoInto target are
  // unchanged, since text is not an element.
  m_ptCurrent->LinkEndChild(new TiXmlText(pchText));
  return 1;
}

int CXmlCursorDocument::RemoveCurrent() {
  // A top-level element has no m_ptParent and is therefore refused.
  if (m_ptCurrent == nullptr || m_ptParent == nullptr) return 0;
  TiXmlNode* ptOwner = m_ptCurrent->Parent();
  if (ptOwner == nullptr) return 0;
  // The cursor lands on an element: the previous one, else the next one,
  // else the parent.
  TiXmlElement* ptTo = nullptr;
  for (TiXmlNode* p = m_ptCurrent->PreviousSibling(); p != nullptr && ptTo == nullptr; p = p->PreviousSibling())
    ptTo = p->ToElement();
  if (ptTo == nullptr) ptTo = m_ptCurrent->NextSiblingElement();
  // RemoveChild deletes the element with its subtree, so the landing place had to be found
  // beforehand; m_ptCurrent must not be read until it is set again.
  ptOwner->RemoveChild(m_ptCurrent);
  if (ptTo != nullptr) {
    MoveTo(ptTo);
    return 1;
  }
  // No sibling element is left, so the parent becomes the cursor and has no child element to go
  // into.
  m_ptCurrent = m_ptParent;
  m_ptNextChild = nullptr;
  TiXmlNode* ptUp = m_ptCurrent->Parent();
  m_ptParent = ptUp != nullptr ? ptUp->ToElement() : nullptr;
  return 1;
}
