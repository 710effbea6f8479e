// Reading XML replies: parse a body into an element tree and walk it by name
// or position. Every function accepts a null element and then returns null, 0
// or does nothing, so lookups chain without checks in between.
//
// Ownership: XmlParseRoot returns a tree the caller owns and frees with
// XmlFreeNode. Every other element and text pointer points into such a tree
// and lives as long as it does.
// Texts: an element's text is the value of its first child node when that is
// text (CDATA too); an element whose first child is an element, a comment or
// nothing has no text. Names are compared case-sensitively. Positions count
// from 0; a negative position means the first.
// Thread safety: no shared state; a tree is used by one thread at a time.
#ifndef HTTPLIB_XMLHELPER_H
#define HTTPLIB_XMLHELPER_H

#include <cstdint>

class TiXmlElement;

// Bodies longer than this, or nested deeper than this, are refused (null):
// the parser, the copy and the delete of the tree all recurse per level.
constexpr uint64_t kXmlMaxBodyBytes = 64ull * 1024 * 1024;
constexpr int kXmlMaxDepth = 256;

// The document's root element of a NUL-terminated body read as UTF-8, or null
// when the body is null, not well formed, has no root element or breaks the
// limits above (a log line says which). `label` names the reply; unused.
TiXmlElement* XmlParseRoot(const char* text, const char* label);
// Frees a tree of XmlParseRoot with everything under it; null does nothing.
void XmlFreeNode(TiXmlElement* root);

const TiXmlElement* XmlGetChild(const char* name, const TiXmlElement* e);
// The n-th child named `name`; null when there are fewer.
const TiXmlElement* XmlGetNthChild(const char* name, int n, const TiXmlElement* e);
int XmlGetChildCount(const TiXmlElement* e);
int XmlGetNamedChildCount(const char* name, const TiXmlElement* e);
// The n-th child element of any name of *pe; null when pe or *pe is null.
const TiXmlElement* XmlGetNthChildElement(int n, const TiXmlElement* const* pe);
// The next sibling named `name`, or of any name when name is null or "".
const TiXmlElement* XmlNextSibling(const char* name, const TiXmlElement* e);

// Text of the first child named `name` and its length in bytes; null (len
// untouched) when there is no such child or it has no text.
const char* XmlGetChildText(const char* name, const TiXmlElement* e, uint32_t* len);
// A child's text read as base-10 (white space, sign, digits; saturating at
// the 64-bit limits); 0 when absent or without text or digits.
long XmlGetChildLong(const char* name, const TiXmlElement* e);
long XmlGetNthChildLong(int n, const TiXmlElement* e);

// Copies a child's text into field[0..n): a field that holds a text is first
// zeroed; at most n bytes are copied, the rest up to n zero-filled. A text of
// n bytes or more leaves no terminator in those n bytes: pass n smaller than
// the field. A null element leaves the field untouched.
void XmlCopyChildText(const char* name, const TiXmlElement* e, char* field, uint32_t n);
void XmlCopyNthChildText(int n, const TiXmlElement* e, char* field, uint32_t nBytes);

const char* XmlNodeText(const TiXmlElement* e);
long XmlNodeLong(const TiXmlElement* e);
int64_t XmlNodeLongLong(const TiXmlElement* e);
// The tag name; null for a null element.
const char* XmlNodeValue(const TiXmlElement* e);

// Base-10 reading shared by the functions above: white space, an optional
// sign, digits up to the first other character; saturating; 0 for null.
int64_t XmlTextToInt64(const char* text);

#endif  // HTTPLIB_XMLHELPER_H
