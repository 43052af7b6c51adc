/*
 * Keeps the client table schema as macro lists that expand to nothing until a user passes in its
 * own macro for T or C. A user runs XQV_CLIENT_TABLES with a table macro, which pastes the logical
 * name onto XQV_TABLE_ to reach that table's columns and runs those with a column macro. Kind and
 * flag words are pasted onto prefixes in the same way, so each word used in a list needs a
 * matching definition for every prefix. No Qt header is included here, so users must bring in
 * QString, QDateTime and the like themselves.
 */
#pragma once
// The one model of the 24 client tables. The table layouts
// (XqvClientTableLayouts) and the typed interfaces of the tables
// (Xqv.Cli.Schemas.Xqv5.Intf.h) are both made from these lists, so a column
// added, removed or moved here changes all of them together.
//
// XQV_CLIENT_TABLES(T) names every table in the order the data connection
// meets them: T(logical name, interface suffix, rules class, rules id). The
// typed interface of a table is I<logical name>, its extension in the
// client rules IAdvanced<interface suffix>.
//
// XQV_TABLE_<logical name>(C) lists the table's columns in column order:
// C(name, kind, size, flags, default). Kinds: Text (at most size
// characters), Memo (unbounded text), Int8, Int32, Date. Flags: K key,
// R required, KR both, N none. The default is what a new row gets (empty:
// none).

inline constexpr int XqvColFlags_N = 0;
// The flags are bits and are tested one by one: K is 1, R is 2, and KR is 3, which satisfies both
// tests.
inline constexpr int XqvColFlags_K = 1;
inline constexpr int XqvColFlags_R = 2;
inline constexpr int XqvColFlags_KR = 3;

// The C++ type of a column kind as the typed interfaces read and write it.
#define XQV_CTYPE_Text QString
// Text and Memo look alike to the typed interfaces; only the layout tells them apart, by storage
// type and size.
#define XQV_CTYPE_Memo QString
// Int8 is read and written as int although its storage is a short integer, so the wider C++ type
// does not widen the range a column can store.
#define XQV_CTYPE_Int8 int
#define XQV_CTYPE_Int32 int
#define XQV_CTYPE_Date QDateTime

// The comma before the closing bracket is needed: it passes an empty fifth argument, which means
// no default. Size is 0 for the kinds that have no character limit.
#define XQV_TABLE_xqvmeta(C) \
  C(key, Text, 255, KR, )    \
  C(value, Memo, 0, N, )     \
  C(lockedby, Text, 32, N, )

// Only idkeywords is required; the layout accepts a row without idparent, caption or idproject.
#define XQV_TABLE_keywords(C)     \
  C(idkeywords, Text, 32, KR, )   \
  C(idparent, Text, 32, N, )      \
  C(caption, Text, 255, N, )      \
  C(idproject, Text, 32, N, )     \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_keywordsmeta(C) \
  C(key, Text, 255, KR, )         \
  C(value, Memo, 0, N, )          \
  C(idkeywords, Text, 32, K, )    \
  C(idproject, Text, 32, N, )     \
  C(lockedby, Text, 32, N, )

// This caption holds 45 characters, while those of keywords, status and topics hold 255, so a
// caption copied from there may not fit. New rows start with kind and source at -1, not 0.
#define XQV_TABLE_libraryitems(C)   \
  C(idlibraryitems, Text, 32, KR, ) \
  C(idparent, Text, 32, N, )        \
  C(caption, Text, 45, N, )         \
  C(extension, Text, 16, N, )       \
  C(urllink, Text, 512, N, )        \
  C(urlfile, Text, 512, N, )        \
  C(kind, Int8, 0, N, -1)           \
  C(source, Int8, 0, N, -1)         \
  C(idproject, Text, 32, N, )       \
  C(lockedby, Text, 32, N, )

// K without R on idlibraryitem marks it as part of the key but not as required; Col turns this
// into InPrimaryKey true and Required false.
#define XQV_TABLE_libraryitemsmeta(C) \
  C(key, Text, 255, KR, )             \
  C(value, Memo, 0, N, )              \
  C(idlibraryitem, Text, 32, K, )     \
  C(idproject, Text, 32, N, )         \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_projects(C)      \
  C(idproject, Text, 32, KR, )     \
  C(author, Text, 255, N, )        \
  C(summary, Text, 255, N, )       \
  C(copyright, Text, 255, N, )     \
  C(comment, Memo, 0, N, )         \
  C(version, Text, 20, N, )        \
  C(language, Int32, 0, N, 1033)   \
  C(charset, Int32, 0, N, 0)       \
  C(iddefaulttopic, Text, 32, N, ) \
  C(datecreated, Date, 0, N, )     \
  C(datemodified, Date, 0, N, )    \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_projectsmeta(C) \
  C(key, Text, 255, KR, )         \
  C(value, Memo, 0, N, )          \
  C(idproject, Text, 32, K, )     \
  C(lockedby, Text, 32, N, )

// The order column has no default, so a new row has no position until one is set; the same holds
// for topics, builds and builds_actions.
#define XQV_TABLE_status(C)     \
  C(idstatus, Text, 32, KR, )   \
  C(caption, Text, 255, N, )    \
  C(order, Int32, 0, N, )       \
  C(color, Int32, 0, N, )       \
  C(idproject, Text, 32, N, )   \
  C(lockedby, Text, 32, N, )

// The caption column gets its own rule id in the layout code, matched by name. Zero is a real
// default for kind, headerkind, footerkind and visibility, whereas helpcontext and order start
// without a value, and iconindex starts at -1.
#define XQV_TABLE_topics(C)         \
  C(idtopics, Text, 32, KR, )       \
  C(idparent, Text, 32, N, )        \
  C(order, Int32, 0, N, )           \
  C(kind, Int8, 0, N, 0)            \
  C(caption, Text, 255, N, )        \
  C(description, Memo, 0, N, )      \
  C(urllink, Text, 1024, N, )       \
  C(urlfile, Text, 1024, N, )       \
  C(urlcontent, Text, 1024, N, )    \
  C(headertext, Memo, 0, N, )       \
  C(headerkind, Int8, 0, N, 0)      \
  C(footertext, Memo, 0, N, )       \
  C(footerkind, Int8, 0, N, 0)      \
  C(helpid, Text, 32, N, )          \
  C(helpcontext, Int32, 0, N, )     \
  C(visibility, Int8, 0, N, 0)      \
  C(iconindex, Int32, 0, N, -1)     \
  C(idstatus, Text, 32, N, )        \
  C(datecreated, Date, 0, N, )      \
  C(datemodified, Date, 0, N, )     \
  C(idproject, Text, 32, N, )       \
  C(lockedby, Text, 32, N, )

// Both ids are key parts, but neither carries R, unlike the pairs in topics_tags and builds_tags.
#define XQV_TABLE_topics_keywords(C) \
  C(idtopic, Text, 32, K, )          \
  C(idkeyword, Text, 32, K, )        \
  C(idproject, Text, 32, N, )        \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_topicsmeta(C) \
  C(key, Text, 255, KR, )       \
  C(value, Memo, 0, N, )        \
  C(idtopic, Text, 32, K, )     \
  C(idproject, Text, 32, N, )   \
  C(lockedby, Text, 32, N, )

// Here kind is text of up to 16 characters, while topics, libraryitems and builds_actions store a
// number under that name. The key is spelled idbuilds, but the other build tables say idbuild.
// Since template is a C++ keyword, a column macro may stringize or paste it but not use it alone
// as an identifier.
#define XQV_TABLE_builds(C)       \
  C(idbuilds, Text, 32, KR, )     \
  C(order, Int32, 0, N, )         \
  C(name, Text, 255, N, )         \
  C(kind, Text, 16, N, )          \
  C(enabled, Int8, 0, N, 0)       \
  C(output, Text, 1024, N, )      \
  C(template, Text, 1024, N, )    \
  C(idproject, Text, 32, N, )     \
  C(lockedby, Text, 32, N, )

// Here idbuild is both key part and required, unlike idtopic in topicsmeta, which is a key part
// only.
#define XQV_TABLE_buildsmeta(C) \
  C(key, Text, 255, KR, )       \
  C(value, Memo, 0, N, )        \
  C(idbuild, Text, 32, KR, )    \
  C(idproject, Text, 32, N, )   \
  C(lockedby, Text, 32, N, )

// The name itself is the key, as there is no id column. The tagName columns of topics_tags and
// builds_tags have the same 255 characters, so a change of size belongs in all three.
#define XQV_TABLE_tags(C)     \
  C(name, Text, 255, KR, )    \
  C(idproject, Text, 32, N, ) \
  C(lockedby, Text, 32, N, )

// The capital N in tagName reaches the layout unchanged, because the column name is stringized as
// written.
#define XQV_TABLE_topics_tags(C) \
  C(idtopic, Text, 32, KR, )     \
  C(tagName, Text, 255, KR, )    \
  C(idproject, Text, 32, N, )    \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_builds_tags(C) \
  C(idbuild, Text, 32, KR, )     \
  C(tagName, Text, 255, KR, )    \
  C(idproject, Text, 32, N, )    \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_builds_status(C) \
  C(idbuild, Text, 32, KR, )       \
  C(idstatus, Text, 32, KR, )      \
  C(idproject, Text, 32, N, )      \
  C(lockedby, Text, 32, N, )

// Same columns as topicsmeta, except that idtopic is also required.
#define XQV_TABLE_topicsproperties(C) \
  C(key, Text, 255, KR, )             \
  C(value, Memo, 0, N, )              \
  C(idtopic, Text, 32, KR, )          \
  C(idproject, Text, 32, N, )         \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_builds_styles(C) \
  C(idbuild, Text, 32, KR, )       \
  C(name, Text, 255, KR, )         \
  C(content, Memo, 0, N, )         \
  C(enabled, Int8, 0, N, 0)        \
  C(idproject, Text, 32, N, )      \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_secrets(C)  \
  C(key, Text, 255, KR, )     \
  C(value, Memo, 0, N, )      \
  C(idproject, Text, 32, N, ) \
  C(lockedby, Text, 32, N, )

// New rows start with enabled at -1, which is nonzero, while builds, builds_styles and
// builds_library_overrides start at 0. Since idbuild is required but no key part, idaction alone
// forms the key.
#define XQV_TABLE_builds_actions(C) \
  C(idaction, Text, 32, KR, )       \
  C(name, Text, 255, N, )           \
  C(description, Text, 1020, N, )   \
  C(actiontype, Text, 32, N, )      \
  C(content, Memo, 0, N, )          \
  C(kind, Int8, 0, N, 1)            \
  C(enabled, Int8, 0, N, -1)        \
  C(order, Int32, 0, N, )           \
  C(idbuild, Text, 32, R, )         \
  C(idproject, Text, 32, N, )       \
  C(lockedby, Text, 32, N, )

// The two key columns match the one unique index over idbuild and idlibraryitem in the layout
// code, so a pair of ids identifies a row. Changing the key here calls for the same change there.
#define XQV_TABLE_builds_library_overrides(C) \
  C(idbuild, Text, 32, KR, )                  \
  C(idlibraryitem, Text, 32, KR, )            \
  C(enabled, Int8, 0, N, 0)                   \
  C(properties, Memo, 0, N, )                 \
  C(idproject, Text, 32, N, )                 \
  C(lockedby, Text, 32, N, )

// Both paths are Memo and so have no size limit in the layout, unlike the 1024 characters of
// output in builds.
#define XQV_TABLE_builds_assets(C) \
  C(idbuildasset, Text, 32, KR, )  \
  C(idbuild, Text, 32, R, )        \
  C(outputpath, Memo, 0, N, )      \
  C(sourcepath, Memo, 0, N, )      \
  C(source, Int8, 0, N, -1)        \
  C(idproject, Text, 32, N, )      \
  C(lockedby, Text, 32, N, )

#define XQV_TABLE_builds_assetsmeta(C) \
  C(key, Text, 255, KR, )              \
  C(value, Memo, 0, N, )               \
  C(idbuildasset, Text, 32, KR, )      \
  C(idproject, Text, 32, N, )          \
  C(lockedby, Text, 32, N, )

// A new entry needs an XQV_TABLE_ list of exactly the same logical name, or the expansion does not
// compile. Suffixes and rules ids must be copied, not derived: status keeps a small letter in its
// suffix, Topics_Tags has an underscore in its id and BuildsTags has none. The entry order becomes
// the order of the layouts and of the tables made from them.
#define XQV_CLIENT_TABLES(T)                                                                                  \
  T(xqvmeta, XqvMeta, TBizXqvMetaClientRules, "ClientRules.XqvMeta")                                          \
  T(keywords, Keywords, TBizKeywordsClientRules, "ClientRules.Keywords")                                      \
  T(keywordsmeta, KeywordsMeta, TBizKeywordsMetaClientRules, "ClientRules.KeywordsMeta")                      \
  T(libraryitems, LibraryItems, TBizLibraryItemsClientRules, "ClientRules.LibraryItems")                      \
  T(libraryitemsmeta, LibraryItemsMeta, TBizLibraryItemsMetaClientRules, "ClientRules.LibraryItemsMeta")      \
  T(projects, Projects, TBizProjectsClientRules, "ClientRules.Projects")                                      \
  T(projectsmeta, ProjectsMeta, TBizProjectsMetaClientRules, "ClientRules.ProjectsMeta")                      \
  T(status, status, TBizStatusClientRules, "ClientRules.Status")                                              \
  T(topics, Topics, TBizTopicsClientRules, "ClientRules.Topics")                                              \
  T(topics_keywords, TopicsKeywords, TBizTopicsKeywordsClientRules, "ClientRules.Topics_Keywords")            \
  T(topicsmeta, TopicsMeta, TBizTopicsMetaClientRules, "ClientRules.TopicsMeta")                              \
  T(builds, Builds, TBizBuildsClientRules, "ClientRules.Builds")                                              \
  T(buildsmeta, BuildsMeta, TBizBuildsMetaClientRules, "ClientRules.BuildsMeta")                              \
  T(tags, Tags, TBizTagsClientRules, "ClientRules.Tags")                                                      \
  T(topics_tags, TopicsTags, TBizTopicsTagsClientRules, "ClientRules.Topics_Tags")                            \
  T(builds_tags, BuildsTags, TBizBuildsTagsClientRules, "ClientRules.BuildsTags")                             \
  T(builds_status, BuildsStatus, TBizBuildsStatusClientRules, "ClientRules.BuildsStatus")                     \
  T(topicsproperties, TopicsProperties, TBizTopicsPropertiesClientRules, "ClientRules.TopicsProperties")      \
  T(builds_styles, BuildsStyles, TBizBuildsStylesClientRules, "ClientRules.BuildsStyles")                     \
  T(secrets, Secrets, TBizSecretsClientRules, "ClientRules.Secrets")                                          \
  T(builds_actions, BuildsActions, TBizBuildsActionsClientRules, "ClientRules.BuildsActions")                 \
  T(builds_library_overrides, Builds_Library_Overrides, TBizBuilds_Library_Overrides_ClientRules,             \
    "ClientRules.BuildsLibraryOverrides")                                                                     \
  T(builds_assets, BuildsAssets, TBizBuildsAssetsClientRules, "ClientRules.BuildsAssets")                     \
  T(builds_assetsmeta, BuildsAssetsMeta, TBizBuildsAssetsMetaClientRules, "ClientRules.BuildsAssetsMeta")
