// The pictures of the main window's side bar, tool bars and menus, drawn at start-up.
#pragma once

class TImageList;

// Small images (16 pixels) by index. The list views' and the roster editor's actions use the indexes their
// designs give (Cancel 0 to Save 4, Report 20 to Grouping 46); the main window's own fill the gap.
enum TAppImage {
    aiCancel,
    aiDelete,
    aiEdit,
    aiInsert,
    aiSave,
    aiExit,
    aiNew,
    aiOpen,
    aiClose,
    aiImportExport,
    aiBackup,
    aiRestore,
    // The four views, in the main window's order.
    aiWorkgroup,
    aiRoster,
    aiResource,
    aiReferenceData,
    aiHelp,
    aiAbout,
    aiReport = 20,
    aiPreferences,
    aiZoomIn,
    aiZoomOut,
    aiGrid,
    aiGraph,
    aiAlignAll,
    aiAlignBegin,
    aiAlignDuration,
    aiAlignEnd,
    aiSlotNew,
    aiSlotProperties,
    aiCut,
    aiCopy,
    aiPaste,
    aiSlotDelete,
    aiSelectAll,
    aiDeselectAll,
    aiReplace,
    aiCollapse,
    aiColumns,
    aiRefresh,
    aiInsertRoster,
    aiGotoBegin,
    aiGotoEnd,
    aiValidate,
    aiGrouping,
    // Generating a roster from another is copying it.
    aiRosterCopy = aiCopy
};

// Fills the small (16 pixels) list with the images above and the large (32 pixels) list with the
// side bar's view pictures at 1 (Workgroup), 3 (Roster), 4 (Resource) and 5 (Reference Data).
void DrawAppImages(TImageList* small, TImageList* large);
