// The parser record, the source buffer, source filters and byte-order
// marks, forced tokens, the word and identifier scanners, and the text of
// syntax errors.
#include "parser_support.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Each test runs inside one scope that SetUp opens. The record made by Zarn_lex_start belongs to
// the scope it was started in, so LEAVE brings back the previous ZN_parser. A test that needs a
// fresh record for its next case writes LEAVE and then ENTER, which keeps the nesting at the depth
// TearDown expects.
class Lexer : public ::testing::Test {
protected:
    I32 oldscope = 0;
    void SetUp() override
    {
        ps_fresh();
        oldscope = ZN_scopestack_ix;
        ENTER;
    }
    void TearDown() override
    {
        // A loop, because a test may end with more than the fixture's own scope open. oldscope was
        // read before ENTER, so that scope is closed as well, and ZN_parser must then be null
        // again.
        while (ZN_scopestack_ix > oldscope)
            LEAVE;
        EXPECT_EQ(nullptr, ZN_parser);
    }
    // Built with an explicit length, so zero bytes in the buffer survive. buf() shows the whole
    // buffer, rest() only what lies from bufptr on.
    static std::string buf() { return std::string(SvPVX(ZN_parser->line_buffer),
                                                  SvCUR(ZN_parser->line_buffer)); }
    static std::string rest() { return std::string(ZN_parser->bufptr,
                                                   ZN_parser->buffer_end - ZN_parser->bufptr); }
    // a source file holding these bytes, opened for reading
    static ZarnIO *source(const std::string &bytes)
    {
        // mkstemp writes the chosen name over the X's, so the path has to be a writable array.
        char path[] = "/tmp/zarn_parser_XXXXXX";
        int fd = mkstemp(path);
        EXPECT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
        close(fd);
        ZarnIO *f = ZarnIO_open(path, "r");
        // On POSIX an open file outlives its name, so f stays readable and nothing is left in /tmp
        // once it is closed.
        unlink(path);
        return f;
    }
};

TEST_F(Lexer, SourceTextGetsItsClosingSemicolon)
{
    struct { const char *in; const char *buffer; } cases[] = {
        {NULL, "\n;"}, {"", "\n;"}, {"1+2", "1+2\n;"}, {"f();", "f();"},
    };
    // Missing and empty source both become "\n;". "1+2" gains "\n;" because it does not end in a
    // semicolon, while "f();" already does and stays as it is.
    for (auto &c : cases) {
        SV *line = c.in ? Zarn_newSVpv(c.in, 0) : NULL;
        Zarn_lex_start(line, NULL, false);
        EXPECT_EQ(c.buffer, buf());
        EXPECT_EQ(c.buffer, rest());
        // the caller's value is never the buffer: lexing edits it in place
        EXPECT_NE(line, ZN_parser->line_buffer);
        if (line) {
            EXPECT_EQ(std::string(c.in), SvPV_nolen(line));
            SvREFCNT_dec(line);
        }
        LEAVE;
        ENTER;
    }
}

TEST_F(Lexer, NestedRecordsRestoreTheOuterOne)
{
    Zarn_lex_start(NULL, NULL, true);
    parser_state *outer = ZN_parser;
    // A value the outer record would not have by itself, so finding 3 in the nested record proves
    // that the count is carried over.
    outer->syntax_error_count = 3;
    AV *filters = outer->source_filters;
    COP *cop = ZN_curcop;
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("x", 0)), NULL, false);
    EXPECT_EQ(outer, ZN_parser->enclosing_parser);
    EXPECT_EQ(3, ZN_parser->syntax_error_count);
    EXPECT_EQ(filters, ZN_parser->source_filters);   // a string eval shares them
    // Overwritten on purpose: the check after LEAVE then shows that ZN_curcop was restored, not
    // merely left unchanged.
    ZN_curcop = NULL;
    LEAVE;
    EXPECT_EQ(outer, ZN_parser);
    EXPECT_EQ(cop, ZN_curcop);
    ENTER;
    Zarn_lex_start(NULL, NULL, true);
    EXPECT_NE(filters, ZN_parser->source_filters);   // a require starts afresh
    LEAVE;
}

TEST_F(Lexer, ReadingAFileAppendsTheClosingText)
{
    Zarn_lex_start(NULL, source("a\nb"), true);
    // With everything consumed, the next chunk replaces the old text instead of following it. The
    // later call with LEXf_KEEP_TEXT keeps "b", so the closing ";" that comes at end of input
    // gives "b;". Only after that does lex_next_chunk report false.
    ZN_parser->bufptr = ZN_parser->buffer_end;   // "\n;" consumed
    EXPECT_TRUE(Zarn_lex_next_chunk(0));
    EXPECT_EQ("a\n", buf());
    ZN_parser->bufptr = ZN_parser->buffer_end;
    EXPECT_TRUE(Zarn_lex_next_chunk(0));
    EXPECT_EQ("b", buf());
    EXPECT_TRUE(Zarn_lex_next_chunk(LEXf_KEEP_TEXT));
    EXPECT_EQ("b;", buf());
    EXPECT_EQ(nullptr, ZN_parser->source_handle);
    EXPECT_FALSE(Zarn_lex_next_chunk(0));
}

TEST_F(Lexer, MisuseOfTheBufferInterfaceDies)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("abc", 0)), NULL, false);
    EXPECT_NE(0, zn_catch([] { Zarn_lex_read_to(ZN_parser->buffer_end + 1); }));
    // The 40 characters compared are exactly the expected literal, so whatever follows them in the
    // message does not matter.
    EXPECT_EQ("Lexing code internal error (lex_read_to)", ps_last_die.substr(0, 40));
    EXPECT_NE(0, zn_catch([] { Zarn_lex_stuff_pvn("x", 1, 4); }));
    EXPECT_NE(std::string::npos, ps_last_die.find("(lex_stuff_pvn)"));
}

TEST_F(Lexer, StuffingConvertsBetweenLatin1AndUtf8)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("ab;", 0)), NULL, false);
    // Moves between "a" and "b", so the checks also show that stuffed text goes in at bufptr and
    // not at the start of the buffer.
    ZN_parser->bufptr++;
    Zarn_lex_stuff_pvn("\xC3\xA9", 2, LEXf_STUFF_UTF8);
    // The two UTF-8 bytes C3 A9 are U+00E9, which a buffer not marked UTF-8 holds as the single
    // byte E9. U+20AC, tried next, has no one-byte form and is refused. The literal is split
    // because "\xE9b" would read the "b" as another hex digit.
    EXPECT_EQ("a\xE9" "b;", buf());
    EXPECT_NE(0, zn_catch([] { Zarn_lex_stuff_pvn("\xE2\x82\xAC", 3, LEXf_STUFF_UTF8); }));
    EXPECT_EQ(0u, ps_last_die.find("Lexing code attempted to stuff non-Latin-1 character"));
    // Only the flag changes, not the bytes: the E9 already there stays one byte, while the E9
    // stuffed next is widened to C3 A9 in front of it.
    SvUTF8_on(ZN_parser->line_buffer);
    Zarn_lex_stuff_pvn("\xE9", 1, 0);
    EXPECT_EQ("a\xC3\xA9\xE9" "b;", buf());
    // Removes the text from bufptr up to the given position, here the two bytes C3 A9 just
    // stuffed.
    Zarn_lex_unstuff(ZN_parser->bufptr + 2);
    EXPECT_EQ("a\xE9" "b;", buf());
}

TEST_F(Lexer, LineDirectives)
{
    struct { const char *text; U32 line; const char *file; } cases[] = {
        {"x\n# line 200 \"foo.zl\"\ny;", 200, "foo.zl"},
        {"x\n#line 7\ny;", 7, "prog.z"},
        {"x\n# line 7 a b\ny;", 3, "prog.z"},
        {"x\n# line7\ny;", 3, "prog.z"},
    };
    for (auto &c : cases) {
        CopLINE_set(ZN_curcop, 1);
        CopFILEGV_set(ZN_curcop, (GV *)SvREFCNT_inc((SV *)Zarn_gv_fetchfile("prog.z")));
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(c.text, 0)), NULL, false);
        ZN_parser->bufptr++;
        Zarn_lex_read_space(LEXf_NO_READ);
        EXPECT_EQ(c.line, CopLINE(ZN_curcop)) << c.text;
        EXPECT_STREQ(c.file, CopFILE(ZN_curcop)) << c.text;
        LEAVE;
        ENTER;
    }
}

// a filter that reads its input and tags it
template <char tag>
I32 tagger(int idx, SV *buf, int maxlen)
{
    // Asks the next filter, or the source after the last one, and appends its tag only to a
    // positive result, so end of input and errors pass through unchanged. The order of the tags
    // therefore shows the order of the chain. Each tag instantiates a separate function, which
    // lets filter_del tell the filters apart.
    I32 n = Zarn_filter_read(idx + 1, buf, maxlen);
    if (n > 0)
        { const char c = tag; Zarn_sv_catpvn_flags(buf, &c, 1, 0); }
    return n;
}

TEST_F(Lexer, FiltersStackAndRunNewestLast)
{
    Zarn_lex_start(NULL, source("x\n"), true);
    Zarn_filter_add(tagger<'1'>, NULL);
    // The newer filter is entered first and reads through the older one at idx + 1. The older one
    // adds "1" to "x\n" before control returns and "2" is added.
    Zarn_filter_add(tagger<'2'>, NULL);
    ZN_parser->bufptr = ZN_parser->buffer_end;
    EXPECT_TRUE(Zarn_lex_next_chunk(0));
    EXPECT_EQ("x\n12", buf());   // the older filter sits nearer the source
    // only the oldest can go
    EXPECT_NE(0, zn_catch([] { Zarn_filter_del(tagger<'2'>); }));
    EXPECT_EQ(0u, ps_last_die.find("filter_del can only delete in reverse order (currently)"));
    Zarn_filter_del(tagger<'1'>);
    Zarn_filter_del(tagger<'2'>);
    EXPECT_EQ(-1, AvFILLp(ZN_parser->source_filters));
}

TEST_F(Lexer, EmptyFilterSlotsArePassedOver)
{
    Zarn_lex_start(NULL, source("y\n"), true);
    Zarn_filter_add(tagger<'a'>, NULL);
    // Shifts the filter to slot 1 and leaves slot 0 undefined. A read that starts at 0 has to step
    // over it to reach the filter and, through that, the source.
    Zarn_av_unshift(ZN_parser->source_filters, 1);
    Zarn_av_store(ZN_parser->source_filters, 0, &ZN_sv_undef);
    SV *out = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    EXPECT_GT(Zarn_filter_read(0, out, 0), 0);
    EXPECT_STREQ("y\na", SvPVX(out));
}

std::string utf16(const std::u16string &s, bool le)
{
    std::string out;
    // Works on 16-bit units, so a surrogate pair comes out as two units in their normal order and
    // only the bytes within each unit are swapped.
    for (char16_t c : s) {
        char hi = (char)(c >> 8), lo = (char)(c & 0xFF);
        // The braces make a string of these two characters; with parentheses the first would be
        // taken as a repeat count.
        out += le ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST_F(Lexer, Utf16SourcesAreDecodedLineByLine)
{
    // a surrogate pair straddles the 160-byte reads; the last line has no
    // new line
    std::u16string text = u"my $\u00e9 = 1;\n";
    text += std::u16string(74, u'a');
    // One character, but two UTF-16 units. It must come out as the four UTF-8 bytes F0 9F 98 80,
    // not as a separate sequence for each half.
    text += u"\U0001F600\n";
    text += u"last";
    for (bool le : {true, false}) {
        std::string bytes = (le ? std::string("\xFF\xFE") : std::string("\xFE\xFF")) + utf16(text, le);
        Zarn_lex_start(NULL, source(bytes), true);
        ZN_parser->bufptr = ZN_parser->buffer_end;
        ASSERT_TRUE(Zarn_lex_next_chunk(0));
        // The first line arrives still encoded. This call finds the mark, decodes that line and
        // arranges for later ones to be decoded, so it is made once, before the next chunk is
        // read. The text starts at the returned pointer, which is why the check measures from
        // there.
        char *start = Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer));
        EXPECT_EQ("my $\xC3\xA9 = 1;\n", std::string(start, ZN_parser->buffer_end - start));
        EXPECT_TRUE(SvUTF8(ZN_parser->line_buffer));
        ZN_parser->bufptr = ZN_parser->buffer_end;
        ASSERT_TRUE(Zarn_lex_next_chunk(0));
        EXPECT_EQ(std::string(74, 'a') + "\xF0\x9F\x98\x80\n", buf());
        ZN_parser->bufptr = ZN_parser->buffer_end;
        ASSERT_TRUE(Zarn_lex_next_chunk(0));
        EXPECT_EQ("last", buf());
        LEAVE;
        ENTER;
    }
}

TEST_F(Lexer, ByteOrderMarks)
{
    // a UTF-8 mark is skipped without marking the text UTF-8
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("\xEF\xBB\xBFprint;", 0)), NULL, false);
    char *s = Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer));
    EXPECT_STREQ("print;", s);
    EXPECT_FALSE(SvUTF8(ZN_parser->line_buffer));
    // plain text is left alone
    LEAVE; ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("ab;", 0)), NULL, false);
    EXPECT_EQ(SvPVX(ZN_parser->line_buffer), Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer)));
    // UTF-32 in either order is refused
    struct { std::string bytes; const char *msg; } bad[] = {
        {std::string("\xFF\xFE\0\0x\0\0\0", 8), "Unsupported script encoding UTF-32LE"},
        {std::string("\0\0\xFE\xFF\0\0\0x", 8), "Unsupported script encoding UTF-32BE"},
    };
    // The UTF-32LE mark starts with FF FE, just like the UTF-16LE one, and only the two zero bytes
    // after it tell them apart. Lengths are passed explicitly throughout, since a zero byte would
    // otherwise end the string early.
    for (auto &b : bad) {
        LEAVE; ENTER;
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpvn(b.bytes.data(), b.bytes.size())), NULL, false);
        EXPECT_NE(0, zn_catch([] { Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer)); }));
        EXPECT_EQ(0u, ps_last_die.find(b.msg));
    }
}

TEST_F(Lexer, UnmarkedUtf16IsRecognised)
{
    // The bytes are 61 00 62 00 0A 00. With no mark in front, the zero high bytes are what gives
    // the encoding away.
    std::string bytes = utf16(u"ab\n", true);
    Zarn_lex_start(NULL, source(bytes), true);
    ZN_parser->bufptr = ZN_parser->buffer_end;
    ASSERT_TRUE(Zarn_lex_next_chunk(0));
    char *s = Zarn_swallow_bom((U8 *)SvPVX(ZN_parser->line_buffer));
    EXPECT_EQ("ab\n", std::string(s, ZN_parser->buffer_end - s));
}

TEST_F(Lexer, ForcedTokensComeOutNewestFirstAndTheQueueIsBounded)
{
    Zarn_lex_start(NULL, NULL, true);
    ZN_parser->expecting = EXPECT_OPERATOR;
    for (int i = 0; i < 5; i++) {
        // The value goes into the slot at forced_count before force_next is called, because that
        // call queues the token and advances the count. Tokens 40 to 44 are thus paired with
        // values 100 to 104.
        ZN_parser->forced_values[ZN_parser->forced_count].ival = 100 + i;
        Zarn_force_next('(' + i);
    }
    EXPECT_EQ(LEXSTATE_FORCED, ZN_parser->lex_state);
    EXPECT_NE(0, zn_catch([] { Zarn_force_next(';'); }));
    EXPECT_EQ(0u, ps_last_die.find("panic: forced-token queue overflow"));
    EXPECT_EQ(5, ZN_parser->forced_count);
    // Changed while tokens are queued, so the last check proves that draining the queue brings
    // back the EXPECT_OPERATOR that was in force when forcing began.
    ZN_parser->expecting = EXPECT_TERM;
    for (int i = 4; i >= 0; i--) {
        EXPECT_EQ('(' + i, Zarn_yylex());
        EXPECT_EQ(100 + i, ZN_parser->lookahead_value.ival);
    }
    EXPECT_EQ(LEXSTATE_CODE, ZN_parser->lex_state);
    EXPECT_EQ(EXPECT_OPERATOR, ZN_parser->expecting);
}

TEST_F(Lexer, ForcedWordsAndAssignmentForms)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("  Foo'bar(; print x ||= 1; || = 1;", 0)), NULL, false);
    // Skips the leading blanks, turns the old package separator ' into "::" and stops at the
    // parenthesis.
    char *s = Zarn_force_word(ZN_parser->bufptr, TK_METHOD_NAME, false, true, false);
    EXPECT_EQ('(', *s);
    EXPECT_EQ(EXPECT_TERM, ZN_parser->expecting);
    ASSERT_EQ(1, ZN_parser->forced_count);
    OP *o = ZN_parser->forced_values[0].opval;
    EXPECT_STREQ("Foo::bar", SvPVX(cSVOPx(o)->op_sv));
    EXPECT_TRUE(o->op_private & OPpCONST_BARE);
    // a keyword is not forced with the check
    char *kw = s + 3;
    EXPECT_EQ(kw, Zarn_force_word(kw, TK_BAREWORD, true, false, false));
    EXPECT_EQ(1, ZN_parser->forced_count);
    // ao looks only at the character under bufptr. Here that is "=", which makes an assignment; in
    // "|| =" it is a blank, so the operator stays a plain logical or.
    ZN_parser->bufptr = strstr(s, "||=") + 2;
    EXPECT_EQ(TK_ASSIGN, Zarn_ao(TK_LOGICAL_OR));
    EXPECT_EQ(OP_ORASSIGN, ZN_parser->lookahead_value.ival);
    ZN_parser->bufptr = strstr(s, "|| =") + 2;
    EXPECT_EQ(TK_LOGICAL_OR, Zarn_ao(TK_LOGICAL_OR));
}

TEST_F(Lexer, IdentifierLengthLimits)
{
    Zarn_lex_start(NULL, NULL, true);
    // Static, so that the lambdas given to zn_catch can use them without a capture.
    static std::string text;
    static STRLEN len;
    text = std::string(252, 'w') + ";";
    char *end = Zarn_scan_word(&text[0], ZN_tokenbuf, 256, 0, &len);
    EXPECT_EQ(252u, len);
    EXPECT_EQ(';', *end);
    text = std::string(253, 'w') + ";";
    EXPECT_NE(0, zn_catch([] { Zarn_scan_word(&text[0], ZN_tokenbuf, 256, 0, &len); }));
    EXPECT_EQ(0u, ps_last_die.find("Identifier too long"));
    // a sigil and 252 digits fit the 255 bytes after it; 253 do not
    text = "$" + std::string(252, '7') + ";";
    Zarn_scan_ident(&text[0], &text[0] + text.size(), ZN_tokenbuf + 1, 255, 0);
    EXPECT_EQ(252u, strlen(ZN_tokenbuf + 1));
    text = "$" + std::string(253, '7') + ";";
    EXPECT_NE(0, zn_catch([] {
        Zarn_scan_ident(&text[0], &text[0] + text.size(), ZN_tokenbuf + 1, 255, 0);
    }));
    EXPECT_EQ(0u, ps_last_die.find("Identifier too long"));
}

TEST_F(Lexer, WordsAndIdentifiers)
{
    Zarn_lex_start(NULL, NULL, true);
    struct { const char *text; int pkg; const char *word; char stop; } words[] = {
        {"Foo'bar ", 1, "Foo::bar", ' '}, {"Foo'3", 1, "Foo", '\''},
        {"Foo::$x", 1, "Foo", ':'}, {"A::B::c(", 1, "A::B::c", '('}, {"A::B", 0, "A", ':'},
    };
    // A ' before a digit and a "::" before "$" do not belong to the word. Without the package flag
    // the scan stops at the first colon.
    for (auto &w : words) {
        STRLEN len;
        char *e = Zarn_scan_word((char *)w.text, ZN_tokenbuf, 256, w.pkg, &len);
        EXPECT_STREQ(w.word, ZN_tokenbuf) << w.text;
        EXPECT_EQ(w.stop, *e) << w.text;
    }
    struct { const char *text; const char *name; size_t at; } idents[] = {
        {"$Foo::$x", "Foo::", 6}, {"$ foo;", "foo", 5}, {"$$;", "$", 2}, {"$$x", "", 1},
        {"$^W;", "\x17", 3}, {"$^?;", "\x7f", 3}, {"$^a", "^", 2},
        {"${^WARNING_BITS};", "\x17" "ARNING_BITS", 16}, {"${ foo };", "foo", 8},
        {"${ $x }", "", 1},
    };
    // An empty name with position 1 means that only the sigil was taken and a nested expression
    // follows, as in "$$x" or "${ $x }". A caret with an upper-case letter or "?" gives the
    // character with bit 0x40 flipped: W (0x57) becomes 0x17 and ? (0x3F) becomes 0x7F. A
    // lower-case letter does not combine, so "$^a" names "^".
    for (auto &c : idents) {
        // Set again for each case, so that none depends on the state in which the previous scan
        // left the lexer.
        ZN_parser->lex_state = LEXSTATE_CODE;
        char *e = Zarn_scan_ident((char *)c.text, c.text + strlen(c.text), ZN_tokenbuf, 256, 0);
        EXPECT_STREQ(c.name, ZN_tokenbuf) << c.text;
        EXPECT_EQ(c.at, (size_t)(e - c.text)) << c.text;
    }
    // "${" and a new line where the text ends: nothing beyond the end is read
    const char *cut = "${\nx}";
    char *e = Zarn_scan_ident((char *)cut, cut + 3, ZN_tokenbuf, 256, 0);
    EXPECT_STREQ("", ZN_tokenbuf);
    EXPECT_EQ(cut + 1, e);
}

TEST_F(Lexer, BracedNameBeforeASubscriptInAString)
{
    Zarn_lex_start(NULL, NULL, true);
    // more open brackets than the initial 120 bytes hold
    ZN_parser->bracket_depth = 150;
    ZN_parser->lex_state = LEXSTATE_STRING_CODE;
    const char *text = "${foo{bar}}";
    // The name ends at the subscript's "{", which is returned unread. The brace of "${" is still
    // open, so it is entered at index 150 and the depth becomes 151; the array of kinds has to
    // grow before that write.
    char *e = Zarn_scan_ident((char *)text, text + strlen(text), ZN_tokenbuf, 256, 0);
    EXPECT_STREQ("foo", ZN_tokenbuf);
    EXPECT_EQ('{', *e);
    EXPECT_EQ(151, ZN_parser->bracket_depth);
    // Cast because char may be signed, and the stored byte would then compare as -128 and not as
    // 128.
    EXPECT_EQ((char)0x80, ZN_parser->bracket_kinds[150]);
}

TEST_F(Lexer, SyntaxErrorTexts)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("1 +", 0)), NULL, false);
    ZN_parser->lookahead_token = ';';   // the ";" closing a string source
    Zarn_yyerror("syntax error");
    ZN_parser->lookahead_token = 1;     // a control character
    Zarn_yyerror("syntax error");
    ZN_parser->lookahead_token = 0x80;
    Zarn_yyerror("syntax error");
    char *b = SvPVX(ZN_parser->line_buffer);
    // With these positions set, the message quotes the text from prev_prev_bufptr up to bufptr:
    // three bytes, "1 +", without the "\n;" that lex_start appended.
    ZN_parser->prev_prev_bufptr = b;
    ZN_parser->prev_bufptr = b + 2;
    ZN_parser->bufptr = b + 3;
    ZN_parser->lookahead_token = TK_TERM;
    Zarn_yyerror("syntax error");
    ASSERT_EQ(4u, ps_errors.size());
    EXPECT_EQ("syntax error at prog.z line 1, at EOF\n", ps_errors[0]);
    EXPECT_EQ("syntax error at prog.z line 1, next char ^A\n", ps_errors[1]);
    EXPECT_EQ("syntax error at prog.z line 1, next char \\200\n", ps_errors[2]);
    EXPECT_EQ("syntax error at prog.z line 1, near \"1 +\"\n", ps_errors[3]);
    EXPECT_EQ(4, ZN_parser->syntax_error_count);
    // warn-only reports are not counted
    Zarn_yywarn("odd");
    EXPECT_EQ(4, ZN_parser->syntax_error_count);
}

TEST_F(Lexer, RunawayStringNoteIsGivenOnce)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("x", 0)), NULL, false);
    ZN_parser->string_first_line = 2;
    ZN_parser->string_last_line = 5;
    ZN_parser->string_open_delim = '"';
    ZN_parser->string_close_delim = '"';
    ZN_parser->lookahead_token = 0;
    CopLINE_set(ZN_curcop, 6);
    Zarn_yyerror("syntax error");
    Zarn_yyerror("syntax error");
    ASSERT_EQ(2u, ps_errors.size());
    EXPECT_NE(std::string::npos,
              ps_errors[0].find("  (Might be a runaway multi-line \"\" string starting on line 2)\n"));
    EXPECT_EQ(std::string::npos, ps_errors[1].find("runaway"));
}

TEST_F(Lexer, FeaturesComeFromTheHintsHash)
{
    Zarn_lex_start(NULL, NULL, true);
    if (!ZN_hintgv)
        ZN_hintgv = zn_new_glob();
    HV *hh = GvHV(ZN_hintgv) ? GvHV(ZN_hintgv) : (GvHV(ZN_hintgv) = (HV *)Zarn_newSV_type(SVt_PVHV));
    EXPECT_FALSE(Zarn_feature_is_enabled("say", 3));
    Zarn_hv_common_key_len(hh, "feature_say", 11, 0x04, Zarn_newSViv(0), 0);
    EXPECT_TRUE(Zarn_feature_is_enabled("say", 3));   // existence is enough
    // The hash entry stays the same for both lookups, so the hints word alone decides whether
    // "say" is a keyword.
    ZN_hints = 0x20000;
    EXPECT_EQ(175, Zarn_keyword("say", 3, 0));
    ZN_hints = 0;
    EXPECT_EQ(0, Zarn_keyword("say", 3, 0));
    Zarn_hv_clear(hh);
}

TEST_F(Lexer, VersionsAndSingleQuotes)
{
    // Each character is one version part worth a thousandth of the one before: 1 + 2/1000 +
    // 3/1000000 = 1.002003.
    SV *v = Zarn_sv_2mortal(Zarn_newSVpvn("\x01\x02\x03", 3));
    EXPECT_DOUBLE_EQ(1.002003, Zarn_str_to_version(v));
    // The value is a\\b\c. The doubled backslash shrinks to one, while the one before "c" escapes
    // nothing and is kept.
    SV *q = Zarn_sv_2mortal(Zarn_newSVpv("a\\\\b\\c", 0));
    Zarn_tokeq(q);
    EXPECT_STREQ("a\\b\\c", SvPVX(q));
}

TEST_F(Lexer, StartSubparseReturnsTheMarkBeforeItsSaves)
{
    CV *outer = ZN_compcv;
    const I32 mark = ZN_savestack_ix;
    EXPECT_EQ(mark, Zarn_start_subparse(0, CVf_ANON));
    CV *inner = ZN_compcv;
    EXPECT_NE(outer, inner);
    EXPECT_TRUE(CvANON(inner));
    EXPECT_EQ(outer, CvOUTSIDE(inner));
    // Registered above the mark, so leave_scope(mark) both restores the outer sub and releases the
    // inner one. inner must not be used after that.
    SAVEFREESV((SV *)inner);
    Zarn_leave_scope(mark);
    EXPECT_EQ(outer, ZN_compcv);
}

// what f writes to standard error
template <class F>
std::string stderr_of(F f)
{
    // Flushed before the switch so that earlier text goes to the real standard error, and again
    // after f so that its text reaches the temporary file before descriptor 2 is put back. f has
    // to return normally, or the restore is never reached.
    fflush(stderr);
    FILE *cap = tmpfile();
    int saved = dup(2);
    dup2(fileno(cap), 2);
    f();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    rewind(cap);
    char b[512];
    size_t n;
    while ((n = fread(b, 1, sizeof b, cap)) > 0)
        out.append(b, n);
    fclose(cap);
    return out;
}

TEST_F(Lexer, MissingTerminatorNamesTheDelimiter)
{
    Zarn_lex_start(NULL, NULL, true);
    struct { char delim; const char *text; const char *msg; } cases[] = {
        {1, NULL, "Can't find string terminator \"^A\" anywhere before EOF"},
        {127, NULL, "Can't find string terminator \"^?\" anywhere before EOF"},
        {'"', NULL, "Can't find string terminator '\"' anywhere before EOF"},
        {0, "EOT\nmore", "Can't find string terminator \"EOT\" anywhere before EOF"},
    };
    // Control characters are shown with a caret, so 127 becomes ^?. A double quote is itself
    // enclosed in single quotes. When a text is given, only its first line is named.
    for (auto &c : cases) {
        static char text[32];
        static bool have_text;
        have_text = c.text != NULL;
        if (c.text)
            strcpy(text, c.text);
        ZN_parser->string_close_delim = c.delim;
        EXPECT_NE(0, zn_catch([] { Zarn_missingterm(have_text ? text : NULL); }));
        EXPECT_EQ(0u, ps_last_die.find(c.msg)) << ps_last_die;
    }
}

TEST_F(Lexer, TermWhereAnOperatorWasExpectedWarnsWithAHint)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("x = 1 2;", 0)), NULL, false);
    char *b = SvPVX(ZN_parser->line_buffer);
    // the "2" has just been scanned after the "1"
    ZN_parser->prev_prev_bufptr = b + 4;
    ZN_parser->prev_bufptr = b + 6;
    ZN_parser->bufptr = b + 6;
    // b + 7 is the end of the "2", so the quoted text runs from the "1" at b + 4 up to there.
    // bufptr is back at b + 6 afterwards, and as this is only a warning the error count stays 0.
    std::string err = stderr_of([&] { Zarn_no_op("Number", b + 7); });
    EXPECT_NE(std::string::npos, err.find("Number found where operator expected at prog.z line 1, near \"1 2\""));
    EXPECT_NE(std::string::npos, err.find("\t(Missing operator before 2?)\n"));
    EXPECT_EQ(b + 6, ZN_parser->bufptr);
    EXPECT_EQ(0, ZN_parser->syntax_error_count);
}

TEST_F(Lexer, VersionsAreForcedAsConstantsOrNone)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(" 12;  3x; foo;", 0)), NULL, false);
    char *s = Zarn_force_version(ZN_parser->bufptr, 0);
    EXPECT_EQ(';', *s);
    ASSERT_EQ(1, ZN_parser->forced_count);
    EXPECT_EQ(TK_BAREWORD, ZN_parser->forced_types[0]);
    ASSERT_NE(nullptr, ZN_parser->forced_values[0].opval);
    EXPECT_EQ(12, SvIV(cSVOPx(ZN_parser->forced_values[0].opval)->op_sv));
    // digits running into other text: with guessing nothing is forced
    char *three = Zarn_force_version(s + 1, 1);
    EXPECT_EQ('3', *three);
    EXPECT_EQ(1, ZN_parser->forced_count);
    // no digits at all: an absent version is forced
    Zarn_force_version(three + 3, 0);
    EXPECT_EQ(2, ZN_parser->forced_count);
    EXPECT_EQ(nullptr, ZN_parser->forced_values[1].opval);
}

TEST_F(Lexer, ListOperatorsSeeTheirParenthesis)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("print  (1); print 1;", 0)), NULL, false);
    char *b = SvPVX(ZN_parser->line_buffer);
    CopLINE_set(ZN_curcop, 4);
    // b + 5 is just past the first "print". The two blanks before the "(" are skipped when
    // deciding on the form; after the second "print", at b + 17, a digit follows.
    EXPECT_EQ(TK_BUILTIN_LIST_PAREN, Zarn_lop(OP_PRINT, EXPECT_TERM, b + 5));
    EXPECT_EQ(4u, ZN_parser->statement_line);
    EXPECT_EQ(OP_PRINT, ZN_parser->lookahead_value.ival);
    EXPECT_EQ(TK_LIST_OPERATOR, Zarn_lop(OP_PRINT, EXPECT_TERM, b + 17));
    ZN_parser->forced_count = 1;   // with tokens queued, never the paren form
    EXPECT_EQ(TK_LIST_OPERATOR, Zarn_lop(OP_PRINT, EXPECT_TERM, b + 5));
    // No token was really stored in that slot, so the count must not stay at 1.
    ZN_parser->forced_count = 0;
}

TEST_F(Lexer, PeekingReadsACharacterSplitAcrossReads)
{
    Zarn_lex_start(NULL, source("\xC3"), true);
    // a filter that hands the second byte of the character on a later read
    Zarn_filter_add([](int idx, SV *buf, int maxlen) -> I32 {
        static int calls;
        // The first call gives C3, the second A9, and later ones report end of input. The filter
        // never calls filter_read, so the file's own bytes are not used.
        if (++calls > 2)
            return 0;
        Zarn_sv_catpvn_flags(buf, calls == 1 ? "\xC3" : "\xA9", 1, 0);
        return (I32)SvCUR(buf);
    }, NULL);
    SvUTF8_on(ZN_parser->line_buffer);
    ZN_parser->bufptr = ZN_parser->buffer_end;
    // C3 announces a two-byte character, so peeking has to fetch another chunk before it can
    // decode U+00E9. It consumes nothing, which is why the read that follows returns the same
    // character and only then reaches the end.
    EXPECT_EQ(0xE9, Zarn_lex_peek_unichar(0));
    EXPECT_EQ(0xE9, Zarn_lex_read_unichar(0));
    EXPECT_EQ(ZN_parser->buffer_end, ZN_parser->bufptr);
}

TEST_F(Lexer, DiscardingMovesEveryPosition)
{
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("abc def;", 0)), NULL, false);
    char *b = SvPVX(ZN_parser->line_buffer);
    ZN_parser->prev_prev_bufptr = b + 1;
    ZN_parser->prev_bufptr = b + 4;
    ZN_parser->bufptr = b + 5;
    ZN_parser->last_unop_pos = b + 2;
    ZN_parser->last_listop_pos = b + 6;
    // Drops the first four bytes and moves the rest down in place, so b stays valid. Later
    // positions shift by 4: bufptr from 5 to 1, last_listop_pos from 6 to 2. For positions inside
    // the dropped text the rule differs: prev_prev_bufptr is held at the start, while
    // last_unop_pos becomes null.
    Zarn_lex_discard_to(b + 4);
    EXPECT_EQ("def;", buf());
    EXPECT_EQ(b, ZN_parser->prev_prev_bufptr);
    EXPECT_EQ(b, ZN_parser->prev_bufptr);
    EXPECT_EQ(b + 1, ZN_parser->bufptr);
    EXPECT_EQ(nullptr, ZN_parser->last_unop_pos);
    EXPECT_EQ(b + 2, ZN_parser->last_listop_pos);
    EXPECT_EQ(b + 4, ZN_parser->buffer_end);
}

} // namespace
