// An XML document with a cursor: load or parse a document, then walk, read
// and edit it element by element without holding node pointers.
//
// Only element nodes are visited; text, comments and declarations are
// skipped. The root element is the document's first child element. Name
// comparisons are exact. Operations return 1 for success and 0 for failure
// unless said otherwise; "moves to" an element means the cursor lands on it
// and a following GoInto lands on its first child element.
//
// Input limits: a loaded file may hold at most MT_XML_FILE_MAX bytes and any
// text may nest elements at most MT_XML_DEPTH_MAX deep (the parser recurses
// per level); beyond that the load or parse fails and no nodes are built.
//
// Thread safety: none; one task uses a document at a time. Not copyable:
// the cursor points into the document's own nodes.
#ifndef MTERRCODE_XMLCURSORDOC_H
#define MTERRCODE_XMLCURSORDOC_H

#include <tinyxml.h>

#include <string>

#include "nex/nextypes.h"

#define MT_XML_FILE_MAX (8u * 1024u * 1024u)
#define MT_XML_DEPTH_MAX 64

class CXmlCursorDocument : public TiXmlDocument {
 public:
  CXmlCursorDocument();
  ~CXmlCursorDocument() override;
  CXmlCursorDocument(const CXmlCursorDocument&) = delete;
  CXmlCursorDocument& operator=(const CXmlCursorDocument&) = delete;

  // The library's load result (true loaded). Success: ready, cursor on the
  // root element. Failure: the cursor is cleared (the library may have
  // dropped the old nodes), ready unchanged.
  bool LoadFile(const char* pchPath, TiXmlEncoding eEncoding = TIXML_ENCODING_UNKNOWN);
  // Drops every node and parses the text; afterwards ready = 1 and the
  // cursor is on the root element (if any), also when the text did not
  // parse. 1 parsed without error, 0 otherwise (also for a null text).
  int Parse(const char* pchText);
  bool SaveFile(const char* pchPath) const;
  bool SaveFile() const;  // to the name of the last load
  // Prints the document. pdwSize in: buffer size. Null buffer or size 0:
  // size = 0, 0. A printed length n with n + 1 <= size: the buffer is zeroed,
  // the text copied, size = n + 1, 1. Otherwise 0 and nothing changes.
  int Print(char* pchBuf, u32* pdwSize) const;

  int Clear();       // every node, the cursor and ready; 0
  int ClearNodes();  // every node and the cursor, ready stays; 0

  int GoRoot();
  int GoInto();
  int GoUp();
  int GoFirstChild();
  int GoChild(const char* pchName);
  int GoFirstSibling();
  int GoNextSibling();
  int GoPrevSibling();
  int FindSibling(const char* pchName, BOOL32 bTestOnly);
  int FindNextSibling(const char* pchName, BOOL32 bTestOnly);
  // nCount names follow as const char*; each step takes the first child node
  // of that name, which must be an element. On failure the cursor stays.
  int GoPath(int nCount, ...);

  const char* GetName() const;
  const char* GetText() const;
  const char* GetAttribute(const char* pchName) const;
  // The library's result: TIXML_SUCCESS (0), TIXML_NO_ATTRIBUTE (1) or
  // TIXML_WRONG_TYPE (2). Without a cursor element, a null name or a null
  // out pointer: TIXML_NO_ATTRIBUTE, *pnValue untouched.
  int QueryIntAttribute(const char* pchName, int* pnValue) const;
  int SetAttribute(const char* pchName, const char* pchValue);
  int SetAttribute(const char* pchName, int nValue);
  int RemoveAttribute(const char* pchName);

  int CreateRoot(const char* pchName);
  int Rename(const char* pchName);
  int AddSibling(const char* pchName);
  int AddText(const char* pchText);
  int RemoveCurrent();

  // The cursor element, for the walkers built on this class.
  TiXmlElement* CurrentElement() const { return m_ptCurrent; }
  BOOL32 IsReady() const { return m_dwReady != 0 ? TRUE : FALSE; }

 private:
  void MoveTo(TiXmlElement* ptElement);
  void ResetCursor();
  BOOL32 IsRoot(const TiXmlElement* ptElement);

  TiXmlElement* m_ptParent = nullptr;
  TiXmlElement* m_ptCurrent = nullptr;
  TiXmlElement* m_ptNextChild = nullptr;
  u32 m_dwReady = 0;
};

// True when the text nests elements deeper than nMaxDepth (an estimate that
// never counts too few: comments, CDATA and declarations are skipped).
BOOL32 MtXmlNestsDeeperThan(const char* pchText, size_t dwLen, int nMaxDepth);

#endif  // MTERRCODE_XMLCURSORDOC_H
