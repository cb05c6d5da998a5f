// The HTML tokenizer on its own: events recorded without handlers, for
// whole documents and for every way of cutting them into chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_foundation_support.h"
#include "HTML-Parser-3.68/hparser.h"

namespace {

// events as "name[text]{token|token}"; adjacent text joined, as a
// chunk boundary may split text anywhere
std::vector<std::string> *g_events;

// Installed as p->report, so parse calls it once for each event it reports. It appends to
// *g_events, which must point at a live vector before any parse call. Tokens are pointer ranges
// into the input, so they are copied into strings here rather than kept.
void recorder(PSTATE *p, int event, const char *beg, const char *end, U32 utf8,
              token_pos_t *tokens, int num_tokens, SV *self)
{
    (void)p; (void)utf8; (void)self;
    std::string text(beg, end);
    // A marked section bracket carries no event name to look up, so it gets its own "ms" tag. It
    // also ends a run of text: text after it starts a new entry.
    if (event == E_NONE) {   // marked section brackets
        g_events->push_back("ms[" + text + "]");
        return;
    }
    if (event == E_TEXT && !g_events->empty() && g_events->back().compare(0, 5, "text[") == 0) {
        std::string &last = g_events->back();
        // Inserts before the closing bracket, so "text[some]" followed by " text" becomes
        // "text[some text]".
        last.insert(last.size() - 1, text);
        return;
    }
    std::string e = std::string(event_id_str[event]) + "[" + text + "]";
    if (num_tokens) {
        e += "{";
        for (int i = 0; i < num_tokens; i++) {
            if (i)
                e += "|";
            // A token with a null beg marks an attribute without a value: checked in the body tag
            // of kDoc comes out as "checked|~". An empty range would instead print as nothing
            // between the bars.
            e += tokens[i].beg ? std::string(tokens[i].beg, tokens[i].end) : "~";
        }
        e += "}";
    }
    // Drops any token list from a text event. The join above relies on a text entry starting with
    // "text[" and having its bracket as the very last character.
    if (event == E_TEXT)   // keep the text's brackets last for joining
        e = "text[" + text + "]";
    g_events->push_back(e);
}

// Builds a tokenizer state by hand, with just the fields these tests need. The caller owns the
// result and hands it to free_pstate.
PSTATE *new_state()
{
    PSTATE *p;
    // Zero-filled memory leaves every bool option off and buf null, so a test switches on only the
    // option it is about.
    Newxz(p, 1, PSTATE);
    p->signature = P_SIGNATURE;
    p->tmp = Zarn_newSV(20);
    p->entity2char = Zarn_newHV();
    p->report = recorder;
    return p;
}

// Feeds the chunks in order, then ends the document, and returns the events. Each call points
// g_events at its own vector, so a test that calls parse directly has to set g_events itself
// first.
std::vector<std::string> run(PSTATE *p, const std::vector<std::string> &chunks)
{
    std::vector<std::string> ev;
    g_events = &ev;
    EXPECT_EQ(zn_catch([&] {
        for (const std::string &c : chunks) {
            SV *sv = Zarn_newSVpvn(c.data(), c.size());
            parse(p, sv, NULL);
            // The chunk is released before the next one is parsed, so input held back between
            // calls has to sit in the state's own buf.
            SvREFCNT_dec(sv);
        }
        // A null chunk means end of input: it flushes what is held back and brings the
        // end_document event.
        parse(p, NULL, NULL);
    }), 0);
    return ev;
}

std::string join(const std::vector<std::string> &v)
{
    std::string r;
    for (const std::string &s : v)
        r += s + "\n";
    return r;
}

// p serves tests that parse one document. Tests that loop over inputs make a new state for each,
// so no held-back text or parse mode carries over from one case to the next.
class Tokenizer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zn_boot(); }
    PSTATE *p = nullptr;
    void SetUp() override { p = new_state(); }
    void TearDown() override { free_pstate(p); }
};

const char *const kDoc =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>A &amp; B</title>\n"
    "<script type=\"text/javascript\">if (a<b) x='</p>';</script></head>\n"
    "<body bgcolor=white class='x y' checked>Some text &copy; here"
    "<!-- a -- b --><!foo></ p><?php echo 1 ?><1> < a>\n"
    "<p>para<br/>x</p>&#233;<a href=\"q?a=1&amp;b=2\">link</a >"
    "<textarea>no <b>tags</b></textarea> tail\n";

TEST_F(Tokenizer, WholeDocument)
{
    // Entities stay as written, since decoding is not done at this level. Without
    // empty_element_tags the slash of <br/> belongs to the tag name, and "<1>" and "< a>" are
    // plain text because no letter follows the "<".
    EXPECT_EQ(join(run(p, { kDoc })),
              "start_document[]\n"
              "declaration[<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">]"
              "{DOCTYPE|html|PUBLIC|\"-//W3C//DTD HTML 4.01//EN\"}\n"
              "text[\n]\n"
              "start[<html>]{html}\n"
              "start[<head>]{head}\n"
              "start[<title>]{title}\n"
              "text[A &amp; B]\n"
              "end[</title>]{title}\n"
              "text[\n]\n"
              "start[<script type=\"text/javascript\">]{script|type|\"text/javascript\"}\n"
              "text[if (a<b) x='</p>';]\n"
              "end[</script>]{script}\n"
              "end[</head>]{head}\n"
              "text[\n]\n"
              "start[<body bgcolor=white class='x y' checked>]{body|bgcolor|white|class|'x y'|checked|~}\n"
              "text[Some text &copy; here]\n"
              "comment[<!-- a -- b -->]{ a -- b }\n"
              "comment[<!foo>]{foo}\n"
              "comment[</ p>]{ p}\n"
              "process[<?php echo 1 ?>]{php echo 1 ?}\n"
              "text[<1> < a>\n]\n"
              "start[<p>]{p}\n"
              "text[para]\n"
              "start[<br/>]{br/}\n"
              "text[x]\n"
              "end[</p>]{p}\n"
              "text[&#233;]\n"
              "start[<a href=\"q?a=1&amp;b=2\">]{a|href|\"q?a=1&amp;b=2\"}\n"
              "text[link]\n"
              "end[</a >]{a}\n"
              "start[<textarea>]{textarea}\n"
              "text[no <b>tags</b>]\n"
              "end[</textarea>]{textarea}\n"
              "text[ tail\n]\n"
              "end_document[]\n");
}

// every cut into two chunks, and cuts into three around the markup,
// give the events of the whole document
TEST_F(Tokenizer, ChunkBoundariesDoNotMatter)
{
    const std::string doc = kDoc;
    const std::vector<std::string> want = run(p, { doc });
    // Starting at 1 and stopping before the size keeps both chunks non-empty.
    for (size_t i = 1; i < doc.size(); i++) {
        PSTATE *q = new_state();
        EXPECT_EQ(join(run(q, { doc.substr(0, i), doc.substr(i) })), join(want)) << "cut at " << i;
        free_pstate(q);
    }
    // Trying every pair of cuts would be quadratic, so the first cut moves by 7 and the second by
    // 3, staying less than 40 bytes ahead. For i = 1 the second cut takes 2, 5, up to 38.
    for (size_t i = 1; i + 1 < doc.size(); i += 7) {
        for (size_t j = i + 1; j < doc.size() && j < i + 40; j += 3) {
            PSTATE *q = new_state();
            EXPECT_EQ(join(run(q, { doc.substr(0, i), doc.substr(i, j - i), doc.substr(j) })), join(want))
                << "cuts at " << i << " and " << j;
            free_pstate(q);
        }
    }
    // one byte at a time
    std::vector<std::string> bytes;
    for (char c : doc)
        bytes.push_back(std::string(1, c));
    PSTATE *q = new_state();
    EXPECT_EQ(join(run(q, bytes)), join(want));
    free_pstate(q);
}

// The last word is held back because the next chunk might continue it. parse is called directly,
// without the null chunk, so that buf can be examined before the end of input flushes it. ev[0] is
// start_document.
TEST_F(Tokenizer, HeldBackAtChunkEnds)
{
    std::vector<std::string> ev;
    g_events = &ev;
    ASSERT_EQ(zn_catch([&] {
        SV *sv = newSVpvs("some text");
        parse(p, sv, NULL);
        SvREFCNT_dec(sv);
    }), 0);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1], "text[some]");
    ASSERT_TRUE(p->buf);
    EXPECT_STREQ(SvPV_nolen(p->buf), " text");
}

struct EofCase { const char *in; const char *events; };

TEST_F(Tokenizer, EndOfInput)
{
    // Unfinished markup turns into a comment whose token lacks the leading "<", as "<a" gives "a".
    // An open script gets an end event with empty text, reported ahead of the text that was still
    // held.
    const EofCase cases[] = {
        { "<!--x", "comment[<!--x]{!--x}\n" },
        { "<a", "comment[<a]{a}\n" },
        { "a<", "text[a]\ncomment[<]{}\n" },
        // the end tag of title is left pending for the event layer
        { "<title>A &amp; B", "start[<title>]{title}\ntext[A &amp; B]\n" },
        { "<script>x = 1", "start[<script>]{script}\nend[]{script}\ntext[x = 1]\n" },
        { "<xmp>a <b", "start[<xmp>]{xmp}\ntext[a <b]\n" },
        { "<a href='x", "comment[<a href='x]{a href='x}\n" },
        { "x <1", "text[x <1]\n" },
    };
    for (const EofCase &c : cases) {
        PSTATE *q = new_state();
        std::vector<std::string> ev = run(q, { c.in });
        // Guards the two removals below, which strip start_document and end_document and would be
        // undefined on an empty vector.
        ASSERT_GE(ev.size(), 2u);
        ev.erase(ev.begin());
        ev.pop_back();
        EXPECT_EQ(join(ev), c.events) << c.in;
        free_pstate(q);
    }
}

// opt is a pointer to a bool member of PSTATE, so one table can name the option that each row
// turns on.
struct OptCase { bool PSTATE::*opt; const char *in; const char *events; };

TEST_F(Tokenizer, Options)
{
    // Each row shows the effect of a single option. With xml_pic a processing instruction ends at
    // "?>" rather than at the first ">", so "<?a>b?>" yields the token "a>b". With xml_mode names
    // keep their case and script content is parsed as ordinary markup.
    const OptCase cases[] = {
        // held back while the second comment is open; text at the end
        { &PSTATE::strict_comment, "<!-- a -- b -->", "text[<!-- a -- b -->]\n" },
        { &PSTATE::strict_comment, "<!-- a -- b -- c -->", "comment[<!-- a -- b -- c -->]{ a | c }\n" },
        { &PSTATE::strict_comment, "<!foo></ p></>", "text[<!foo></ p></>]\n" },
        { &PSTATE::empty_element_tags, "<br/>", "start[<br/>]{br}\nend[]{br}\n" },
        { &PSTATE::xml_pic, "<?a>b?>", "process[<?a>b?>]{a>b}\n" },
        { &PSTATE::xml_mode, "<Script>a<b>c</b></Script>",
          "start[<Script>]{Script}\ntext[a]\nstart[<b>]{b}\ntext[c]\nend[</b>]{b}\nend[</Script>]{Script}\n" },
        { &PSTATE::strict_end, "</a x>y z", "text[</a x>y z]\n" },
        { &PSTATE::strict_names, "<a+b> z", "text[<a+b> z]\n" },
        // a last word that begins with "<" ends as a comment
        { &PSTATE::strict_names, "<a+b>", "comment[<a+b>]{a+b>}\n" },
        { &PSTATE::closing_plaintext, "<plaintext>x</plaintext>y",
          "start[<plaintext>]{plaintext}\ntext[x]\nend[</plaintext>]{plaintext}\ntext[y]\n" },
        { &PSTATE::backquote, "<a b=`x y`>", "start[<a b=`x y`>]{a|b|`x y`}\n" },
        { &PSTATE::marked_sections, "<![CDATA[a<b]]>c<![ignore[x]]>",
          "ms[<![CDATA[]\ntext[a<b]\nms[]]>]\ntext[c]\nms[<![ignore[]\ntext[x]\nms[]]>]\n" },
    };
    for (const OptCase &c : cases) {
        PSTATE *q = new_state();
        q->*(c.opt) = true;
        std::vector<std::string> ev = run(q, { c.in });
        ev.erase(ev.begin());
        ev.pop_back();
        EXPECT_EQ(join(ev), c.events) << c.in;
        free_pstate(q);
    }
    // without closing_plaintext the rest of the document is text
    std::vector<std::string> ev = run(p, { "<plaintext>x</plaintext>y" });
    // Index 2 follows start_document and the plaintext start tag.
    EXPECT_EQ(ev[2], "text[x</plaintext>y]");
}

// The tag name plus 40 name and value pairs makes 81 tokens in one event. Finding "|a39|39}" with
// its closing brace shows that the last pair arrived intact and that nothing follows it.
TEST_F(Tokenizer, ManyAttributesMoveTokensToTheHeap)
{
    std::string tag = "<t";
    for (int i = 0; i < 40; i++)
        tag += " a" + std::to_string(i) + "=" + std::to_string(i);
    tag += ">";
    std::vector<std::string> ev = run(p, { tag });
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_NE(ev[1].find("|a39|39}"), std::string::npos);
}

}  // namespace
