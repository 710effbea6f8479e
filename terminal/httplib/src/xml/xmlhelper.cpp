/*
 * Wraps TinyXML for reading reply bodies: a text is checked for length and nesting, parsed into a
 * document, and handed out as that document's root element. The other calls walk the tree without
 * changing it and accept null elements, so lookups can be chained and a missing element ends as
 * null text or as 0. Returned elements and strings point into the tree, so they hold only until
 * XmlFreeNode is called on the root.
 */
#include "httplib/xmlhelper.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_stack/lohttpinner.h"

namespace {

// Nesting depth of a body, counted before TinyXML sees it (its parser, copy
// and delete recurse once per level). Returns false once `limit` is passed.
// Comments, CDATA, declarations and quoted attribute values are skipped so
// their '<' and '>' do not count; a body this scan misreads is one TinyXML
// refuses anyway.
bool DepthWithin(const char* p, int limit) {
  // For "<a><b><c/></b></a>" depth runs 1, 2, 2, 1, 0: the self-closing c is never counted, so a
  // limit of 2 passes.
  int depth = 0;
  while ((p = strchr(p, '<')) != nullptr) {
    ++p;
    if (strncmp(p, "!--", 3) == 0) {
      const char* end = strstr(p + 3, "-->");
      if (end == nullptr) return true;
      p = end + 3;
      continue;
    }
    if (strncmp(p, "![CDATA[", 8) == 0) {
      const char* end = strstr(p + 8, "]]>");
      if (end == nullptr) return true;
      p = end + 3;
      continue;
    }
    if (*p == '?' || *p == '!') {
      const char* end = strchr(p, '>');
      if (end == nullptr) return true;
      p = end + 1;
      continue;
    }
    if (*p == '/') {
      // A stray closing tag must not push depth below zero, or later opening tags would gain extra
      // room under the limit.
      if (depth > 0) --depth;
      const char* end = strchr(p, '>');
      if (end == nullptr) return true;
      p = end + 1;
      continue;
    }
    // An opening tag: find its '>' outside quoted attribute values.
    char quote = 0;
    // Last character seen outside quotes. In <a b="/"> it is the closing quote, so the tag counts
    // as open; in <a b="x"/> it is '/'.
    char prev = 0;
    for (; *p != '\0'; ++p) {
      if (quote != 0) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == '>') {
        break;
      }
      if (quote == 0 && *p != '>') prev = *p;
    }
    if (*p == '\0') return true;
    ++p;
    if (prev != '/' && ++depth > limit) return false;
  }
  return true;
}

// The index n is zero-based and negative values count as 0. A null name matches elements of any
// name; running past the last one gives null.
const TiXmlElement* NthChildElement(const TiXmlElement* e, const char* name, int n) {
  if (e == nullptr) return nullptr;
  if (n < 0) n = 0;
  const TiXmlElement* c =
      name != nullptr ? e->FirstChildElement(name) : e->FirstChildElement();
  while (c != nullptr && n > 0) {
    c = name != nullptr ? c->NextSiblingElement(name) : c->NextSiblingElement();
    --n;
  }
  return c;
}

void CopyText(const char* text, char* field, uint32_t n) {
  if (field == nullptr) return;
  // Clears first, so that a null text leaves the field empty instead of keeping its old value.
  if (field[0] != '\0') memset(field, 0, n);
  if (text == nullptr) return;
  size_t len = strnlen(text, n);
  memcpy(field, text, len);
  if (len < n) memset(field + len, 0, n - len);
}

}  // namespace

// Reads leading decimal digits and ignores the rest: "12ab" gives 12, "abc" gives 0. errno is put
// back so a saturated value leaves no ERANGE behind.
int64_t XmlTextToInt64(const char* text) {
  if (text == nullptr) return 0;
  int saved = errno;
  long long v = strtoll(text, nullptr, 10);  // saturates at the limits
  errno = saved;
  return static_cast<int64_t>(v);
}

// The caller owns the result and must release it with XmlFreeNode.
TiXmlElement* XmlParseRoot(const char* text, const char* /*label*/) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  // One byte past the limit is enough to tell "too long" from "just fits" without walking the
  // whole text.
  size_t len = strnlen(text, kXmlMaxBodyBytes + 1);
  if (len > kXmlMaxBodyBytes) {
    SdkLogPrintf("XML reply refused: longer than %llu bytes\n",
                 static_cast<unsigned long long>(kXmlMaxBodyBytes));
    return nullptr;
  }
  if (!DepthWithin(text, kXmlMaxDepth)) {
    SdkLogPrintf("XML reply refused: nested deeper than %d levels\n", kXmlMaxDepth);
    return nullptr;
  }
  // The parser steps over a UTF-8 sequence by its lead byte's length, also
  // when the text ends inside it: a few more zeros keep it within the copy.
  std::string padded(text, len);
  padded.append(8, '\0');
  // The document stays alive behind its root; XmlFreeNode deletes it.
  TiXmlDocument* doc = new TiXmlDocument();
  doc->Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // The error flag is tested first because TinyXML can keep a partly built tree after a failure.
  TiXmlElement* root = doc->Error() ? nullptr : doc->RootElement();
  if (root == nullptr) {
    if (doc->Error())
      SdkLogPrintf("XML reply not well formed: %s (row %d)\n", doc->ErrorDesc(), doc->ErrorRow());
    delete doc;
  }
  return root;
}

// An element directly under a document takes the whole document with it; one under another element
// is only unlinked and deleted.
void XmlFreeNode(TiXmlElement* root) {
  if (root == nullptr) return;
  TiXmlNode* parent = root->Parent();
  if (parent != nullptr && parent->ToDocument() != nullptr) {
    delete parent;
    return;
  }
  if (parent != nullptr) parent->RemoveChild(root);  // deletes it
  else delete root;
}

const TiXmlElement* XmlGetChild(const char* name, const TiXmlElement* e) {
  if (e == nullptr || name == nullptr) return nullptr;
  return e->FirstChildElement(name);
}

const TiXmlElement* XmlGetNthChild(const char* name, int n, const TiXmlElement* e) {
  if (name == nullptr) return nullptr;
  return NthChildElement(e, name, n);
}

int XmlGetChildCount(const TiXmlElement* e) {
  int n = 0;
  for (const TiXmlElement* c = e != nullptr ? e->FirstChildElement() : nullptr; c != nullptr;
       c = c->NextSiblingElement())
    ++n;
  return n;
}

int XmlGetNamedChildCount(const char* name, const TiXmlElement* e) {
  if (e == nullptr || name == nullptr) return 0;
  int n = 0;
  for (const TiXmlElement* c = e->FirstChildElement(name); c != nullptr;
       c = c->NextSiblingElement(name))
    ++n;
  return n;
}

// Null is accepted at both levels, the pointer and the element it points to.
const TiXmlElement* XmlGetNthChildElement(int n, const TiXmlElement* const* pe) {
  if (pe == nullptr) return nullptr;
  return NthChildElement(*pe, nullptr, n);
}

const TiXmlElement* XmlNextSibling(const char* name, const TiXmlElement* e) {
  if (e == nullptr) return nullptr;
  if (name == nullptr || name[0] == '\0') return e->NextSiblingElement();
  return e->NextSiblingElement(name);
}

// *len is written only when there is text, so preset it if it is read regardless.
const char* XmlGetChildText(const char* name, const TiXmlElement* e, uint32_t* len) {
  const char* text = XmlNodeText(XmlGetChild(name, e));
  if (text != nullptr && len != nullptr) *len = static_cast<uint32_t>(strlen(text));
  return text;
}

long XmlGetChildLong(const char* name, const TiXmlElement* e) {
  return static_cast<long>(XmlTextToInt64(XmlNodeText(XmlGetChild(name, e))));
}

long XmlGetNthChildLong(int n, const TiXmlElement* e) {
  return static_cast<long>(XmlTextToInt64(XmlNodeText(NthChildElement(e, nullptr, n))));
}

// A null parent leaves the field untouched, while a missing child empties it.
void XmlCopyChildText(const char* name, const TiXmlElement* e, char* field, uint32_t n) {
  if (e == nullptr) return;
  CopyText(XmlNodeText(XmlGetChild(name, e)), field, n);
}

void XmlCopyNthChildText(int n, const TiXmlElement* e, char* field, uint32_t nBytes) {
  if (e == nullptr) return;
  CopyText(XmlNodeText(NthChildElement(e, nullptr, n)), field, nBytes);
}

// TinyXML's GetText looks only at the first child node: "<a><b/>text</a>" gives null, as does an
// empty element.
const char* XmlNodeText(const TiXmlElement* e) { return e != nullptr ? e->GetText() : nullptr; }

long XmlNodeLong(const TiXmlElement* e) { return static_cast<long>(XmlTextToInt64(XmlNodeText(e))); }

int64_t XmlNodeLongLong(const TiXmlElement* e) { return XmlTextToInt64(XmlNodeText(e)); }

const char* XmlNodeValue(const TiXmlElement* e) { return e != nullptr ? e->Value() : nullptr; }
