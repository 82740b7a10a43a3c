/* The contract between the engine and a game-state module: a shared object named "<name>.vtmod" at the
 * top of the game's assets folder. Plain C, so a module can be built with any compiler.
 *
 * The module exports two functions by name:
 *   vtGameStateModuleHandler* CreateHandler(void);            -- the module's handler, or null
 *   void DestroyHandler(vtGameStateModuleHandler* handler);   -- releases what CreateHandler answered
 *
 * The handler object begins with a pointer to its function table. The engine calls the entries in the
 * table's order for every game-state write, read and query; an entry left null answers "not taken",
 * "unchanged" or false. Texts are NUL-terminated UTF-8 and belong to the caller; they are valid only during
 * the call. All calls come from the engine's main thread. */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    struct vtGameStateModuleHandler;

    typedef struct vtGameStateHandlerTable
    {
        /* Never called by the engine: DestroyHandler releases the handler. Keeps the table's order. */
        void (*Reserved)(struct vtGameStateModuleHandler* self);
        /* Non-zero when the module took the write: later handlers do not see it. */
        int (*SetState)(struct vtGameStateModuleHandler* self, const char* key, const char* value);
        /* The value a read shall see, or null to leave it unchanged. The text must stay valid until the next
         * call into the handler. */
        const char* (*GetState)(struct vtGameStateModuleHandler* self, const char* key, const char* value);
        int (*QueryRestartMode)(struct vtGameStateModuleHandler* self);
        int (*QueryJumpToMenu)(struct vtGameStateModuleHandler* self);
        int (*QueryMuteGame)(struct vtGameStateModuleHandler* self);
        int (*QueryPaused)(struct vtGameStateModuleHandler* self);
        /* Never called by the engine (the engine detaches its own side). */
        void (*Detach)(struct vtGameStateModuleHandler* self);
    } vtGameStateHandlerTable;

    typedef struct vtGameStateModuleHandler
    {
        const vtGameStateHandlerTable* table;
    } vtGameStateModuleHandler;

    typedef vtGameStateModuleHandler* (*vtCreateHandlerFunction)(void);
    typedef void (*vtDestroyHandlerFunction)(vtGameStateModuleHandler* handler);

#define VT_CREATE_HANDLER_NAME "CreateHandler"
#define VT_DESTROY_HANDLER_NAME "DestroyHandler"
#define VT_MODULE_SUFFIX ".vtmod"

#ifdef __cplusplus
}
#endif
