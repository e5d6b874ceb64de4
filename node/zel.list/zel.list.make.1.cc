/*
 * Defines, by one macro, the module-details text and the event function of the one-item list nodes
 * for ZelReal, ZelPoint2d and ZelLayer. Each event function creates a fresh list, appends its
 * single input to it and writes the list to the output port, touching neither event flag.
 */
#include "node/zel.list/zel.list.make.1.h"

#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelReal.h"
#include "type/list/ZelList_ZelLayer.h"

// Generated classes: an empty metadata text, their ports declared by annotations on the function parameters.
// Only clang keeps parameter annotations (for the tools that read ports from the object file); gcc would warn.
#if defined(__clang__)
#define ZEL_PORT(...) __attribute__((__VA_ARGS__))
#else
// Without clang the annotations disappear, and the ports are declared only by the parameter list.
#define ZEL_PORT(...)
#endif

// Token pasting forms every name from T, so T must be one identifier with matching ZelListCreate_T
// and ZelListAppendValue_T functions; for T = ZelReal the output port's annotation reads
// zelType:ZelList_ZelReal.
#define ZEL_LIST_MAKE_1(T)                                                                                             \
    const char *zel_list_make_1_##T##__moduleDetails = "{}";                                                           \
    extern "C" void zel_list_make_1_##T##__nodeEvent(                                                                  \
        T item1 ZEL_PORT(annotate("zelInputData"), annotate("zelType:" #T),                                                \
                       annotate("zelDetails:{\"data\":\"1\"}")),                                              \
        bool item1Event ZEL_PORT(annotate("zelInputEvent"), annotate("zelDetails:{}")),                         \
        ZelList_##T *list ZEL_PORT(annotate("zelOutputData"), annotate("zelType:ZelList_" #T),                             \
                                 annotate("zelDetails:{\"data\":\"list\"}")),                                 \
        bool *listEvent ZEL_PORT(annotate("zelOutputEvent"), annotate("zelDetails:{}"))) {                      \
        (void)item1Event;                                                                                              \
        (void)listEvent;                                                                                               \
        *list = ZelListCreate_##T();                                                                                   \
        ZelListAppendValue_##T(*list, item1);                                                                          \
    }

// Each line adds one details string and one extern C event function; a new type also needs its
// list header included above.
ZEL_LIST_MAKE_1(ZelReal)
ZEL_LIST_MAKE_1(ZelPoint2d)
ZEL_LIST_MAKE_1(ZelLayer)
