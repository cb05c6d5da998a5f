/* re_debug.h: read first by every engine source.  The engine is built
 * twice: in the core, and with ZARN_RE_DEBUG in the re module, where it
 * also prints what it does.  The interpreter exports the core copy's
 * globals, so the second copy gives each of its own a name of its own:
 * a reference that escaped the renaming would bind to the core copy and
 * trace nothing.  The engine's data (match state, node tables, colours)
 * stays single: the second build declares it and the core defines it.
 *
 * In the core build this header only names the engine record that a
 * compiled pattern carries and turns every trace point into nothing. */
#ifndef ZARN_RE_DEBUG_H
#define ZARN_RE_DEBUG_H

#ifdef ZARN_RE_DEBUG

#define ZARN_RE_NAME(n) my_##n

/* the operations of the engine record */
#define Zarn_re_compile              ZARN_RE_NAME(re_compile)
#define Zarn_regexec_flags           ZARN_RE_NAME(regexec)
#define Zarn_re_intuit_start         ZARN_RE_NAME(re_intuit_start)
#define Zarn_re_intuit_string        ZARN_RE_NAME(re_intuit_string)
#define Zarn_regfree_internal        ZARN_RE_NAME(regfree)
#define Zarn_reg_numbered_buff_fetch ZARN_RE_NAME(reg_numbered_buff_fetch)
#define Zarn_reg_numbered_buff_store ZARN_RE_NAME(reg_numbered_buff_store)
#define Zarn_reg_numbered_buff_length ZARN_RE_NAME(reg_numbered_buff_length)
#define Zarn_reg_named_buff          ZARN_RE_NAME(reg_named_buff)
#define Zarn_reg_named_buff_iter     ZARN_RE_NAME(reg_named_buff_iter)
#define Zarn_reg_qr_package          ZARN_RE_NAME(reg_qr_package)

/* the engine's other globals */
#define Zarn_reg_add_data            ZARN_RE_NAME(reg_add_data)
#define Zarn_reg_node_units          ZARN_RE_NAME(reg_node_units)
#define Zarn_regnext                 ZARN_RE_NAME(regnext)
#define Zarn_regcurly                ZARN_RE_NAME(regcurly)
#define Zarn_regclass_swash          ZARN_RE_NAME(regclass_swash)
#define Zarn_reg_make_tries          ZARN_RE_NAME(reg_make_tries)
#define Zarn_reg_study_opt           ZARN_RE_NAME(reg_study_opt)
#define Zarn_reg_trie_of             ZARN_RE_NAME(reg_trie_of)
#define Zarn_reg_trie_stclass        ZARN_RE_NAME(reg_trie_stclass)
#define Zarn_reg_fold_fixup          ZARN_RE_NAME(reg_fold_fixup)
#define Zarn_reg_named_buff_all      ZARN_RE_NAME(reg_named_buff_all)
#define Zarn_reg_named_buff_exists   ZARN_RE_NAME(reg_named_buff_exists)
#define Zarn_reg_named_buff_fetch    ZARN_RE_NAME(reg_named_buff_fetch)
#define Zarn_reg_named_buff_firstkey ZARN_RE_NAME(reg_named_buff_firstkey)
#define Zarn_reg_named_buff_nextkey  ZARN_RE_NAME(reg_named_buff_nextkey)
#define Zarn_reg_named_buff_scalar   ZARN_RE_NAME(reg_named_buff_scalar)
#define Zarn_re_find_byclass         ZARN_RE_NAME(re_find_byclass)
#define Zarn_re_find_node            ZARN_RE_NAME(re_find_node)
#define Zarn_reg_ac_next             ZARN_RE_NAME(reg_ac_next)
#define S_must_scan                  ZARN_RE_NAME(S_must_scan)
#define S_reghop3                    ZARN_RE_NAME(S_reghop3)
#define S_reghopmaybe3               ZARN_RE_NAME(S_reghopmaybe3)
#define S_restore_pos                ZARN_RE_NAME(S_restore_pos)
#define S_scream_search              ZARN_RE_NAME(S_scream_search)
#define S_studied_fits               ZARN_RE_NAME(S_studied_fits)
#define S_sub_convert                ZARN_RE_NAME(S_sub_convert)
#define S_tail_find                  ZARN_RE_NAME(S_tail_find)
#define S_bound_at                   ZARN_RE_NAME(S_bound_at)
#define S_fold_eq                    ZARN_RE_NAME(S_fold_eq)
#define S_fold_first                 ZARN_RE_NAME(S_fold_first)
#define S_locale_class_bits          ZARN_RE_NAME(S_locale_class_bits)
#define S_regcppop                   ZARN_RE_NAME(S_regcppop)
#define S_regcppush                  ZARN_RE_NAME(S_regcppush)
#define S_reginclass                 ZARN_RE_NAME(S_reginclass)
#define S_regmatch                   ZARN_RE_NAME(S_regmatch)
#define S_regrepeat                  ZARN_RE_NAME(S_regrepeat)
#define S_rx_fold_cp                 ZARN_RE_NAME(S_rx_fold_cp)
#define S_rx_isdigit_cp              ZARN_RE_NAME(S_rx_isdigit_cp)
#define S_rx_isspace_cp              ZARN_RE_NAME(S_rx_isspace_cp)
#define S_rx_isword_cp               ZARN_RE_NAME(S_rx_isword_cp)

/* the record every pattern of this build carries */
#define ZARN_RE_ENGINE my_reg_engine

#define RE_TRACE(...) __VA_ARGS__
#define RE_DEBUG_ONLY(...) __VA_ARGS__

#else

#define ZARN_RE_ENGINE ZN_core_reg_engine
#define RE_TRACE(...)
#define RE_DEBUG_ONLY(...)

#endif /* ZARN_RE_DEBUG */

#endif /* ZARN_RE_DEBUG_H */
