/* hparser.h: the HTML tokenizer's parser state, events and entry points. */
#ifndef ZARN_HPARSER_H
#define ZARN_HPARSER_H

#include "zarn.h"

ZN_START_EXTERN_C

#define P_SIGNATURE 0x16091964u

enum event_id {
    E_DECLARATION = 0,
    E_COMMENT,
    E_START,
    E_END,
    E_TEXT,
    E_PROCESS,
    E_START_DOCUMENT,
    E_END_DOCUMENT,
    E_DEFAULT,
    EVENT_COUNT,
    E_NONE   /* markup consumed without an event (marked section brackets) */
};

extern const char *const event_id_str[EVENT_COUNT];

typedef struct token_pos {
    const char *beg;   /* NULL: the missing value of a boolean attribute */
    const char *end;
} token_pos_t;

struct p_handler {
    SV *cb;
    SV *argspec;
};

enum marked_section_t { MS_NONE = 0, MS_INCLUDE, MS_RCDATA, MS_CDATA, MS_IGNORE };

typedef struct p_state PSTATE;

/* the event sink: report_event, or a recorder in the tokenizer's tests */
typedef void (*hp_report_t)(PSTATE *p, int event, const char *beg, const char *end, U32 utf8,
                            token_pos_t *tokens, int num_tokens, SV *self);

struct p_state {
    U32 signature;
    SV *buf;                    /* held-back input */
    STRLEN offset, line, column;
    bool start_document, parsing, eof;
    const char *literal_mode;
    bool is_cdata;
    bool no_dash_dash_comment_end;   /* a comment ends at the first '>' */
    const char *pending_end_tag;
    SV *pend_text;
    bool pend_text_is_cdata;
    STRLEN pend_text_offset, pend_text_line, pend_text_column;
    SV *skipped_text;
    int ms;
    AV *ms_stack;
    bool marked_sections, strict_comment, strict_names, strict_end, xml_mode, unbroken_text,
         attr_encoded, case_sensitive, closing_plaintext, utf8_mode, empty_element_tags,
         xml_pic, backquote;
    SV *bool_attr_val;
    struct p_handler handlers[EVENT_COUNT];
    int argspec_entity_decode;
    HV *report_tags, *ignore_tags, *ignore_elements;
    SV *ignoring_element;
    int ignore_depth;
    HV *entity2char;            /* not counted */
    SV *tmp;
    hp_report_t report;
    /* a chunk being parsed: if a handler dies, the held-back input is cut
     * at the end of the last event (ev_end) */
    bool g_active, g_from_buf, g_readonly;
    SV *g_src;
    const char *g_beg, *g_end, *ev_end;
};

/* tokenizer (hparser.cpp) */
void parse(PSTATE *p, SV *chunk, SV *self);   /* chunk NULL: the end of input */
void parse_buf(PSTATE *p, const char *beg, const char *end, U32 utf8, SV *self, const char **restp);
void free_pstate(PSTATE *p);

/* events and argspecs (hpevent.cpp) */
void report_event(PSTATE *p, int event, const char *beg, const char *end, U32 utf8,
                  token_pos_t *tokens, int num_tokens, SV *self);
void flush_pending_text(PSTATE *p, SV *self);
SV *argspec_compile(SV *src, PSTATE *p);
SV *check_handler(SV *h);

/* entities (hpentity.cpp) */
SV *decode_entities(SV *sv, HV *entity2char, bool expand_prefix);
bool probably_utf8_chunk(const char *s, STRLEN len);

/* character classes */
#define HCTYPE_SPACE        0x01
#define HCTYPE_NAME_FIRST   0x02
#define HCTYPE_NAME_CHAR    0x04
#define HCTYPE_NOT_SPACE_GT 0x08
#define HCTYPE_NOT_SPACE_EQ_GT 0x10
extern const unsigned char hctype[256];
#define isHCTYPE(c, w) (hctype[(U8)(c)] & (w))
#define isHSPACE(c)      isHCTYPE(c, HCTYPE_SPACE)
#define isHNAME_FIRST(c) isHCTYPE(c, HCTYPE_NAME_FIRST)
#define isHNAME_CHAR(c)  isHCTYPE(c, HCTYPE_NAME_CHAR)
#define isHNOT_SPACE_GT(c) isHCTYPE(c, HCTYPE_NOT_SPACE_GT)
#define isHNOT_SPACE_EQ_GT(c) isHCTYPE(c, HCTYPE_NOT_SPACE_EQ_GT)

ZN_END_EXTERN_C

#endif
