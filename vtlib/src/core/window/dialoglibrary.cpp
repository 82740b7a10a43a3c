// The dialog library: the Lua source the window script runs once.
#include "core/window/dialoglibrary.h"

namespace TS50
{
// Gives dialog scripts their language: constants, shared global tables and functions. Entries of a
// definition are functions; MakeDialog calls them in order and puts the saved style back
// afterwards, while DoWindow brackets that with GenericCreate and PopWindow. DoModal pushes a
// modal, runs its script and stays in WaitForCloseMessage until kModalClosed names its id;
// closings of other ids are noted in gClosedWindows for the wait they belong to. WaitForMessage
// runs commands in between and returns only messages. gReturnValue carries the result from
// ModalReturn to DoModal, which clears it. Movie calls leave a function in gDeferredCommand and
// yield, so they need a coroutine.
const char* const kDialogLibrarySource = R"lua(
-- Alignment, button kinds and layout codes.
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
kPushButtonAlignment = 5
kRadioButtonAlignment = 4
kToggleButtonAlignment = 5

-- Message types.
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kUserMessageBase = 1000

-- Game-state keys and engine settings.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

-- Styles and values.

function Color( r, g, b, a )
	if a == nil then a = 255 end
	return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor( r, g, b, a )
	if a == nil then a = 1 end
	return { r, g, b, a }
end

function Push( window )
	table.insert( gParent, 1, window )
end

function Pop()
	table.remove( gParent, 1 )
end

function GetTag( t, key, inherited )
	local value = t[key]
	if value ~= nil and value ~= false then
		return value
	end
	if not inherited then
		return GetTag( gCurrentDefaultStyle, key, true )
	end
	if t.parent then
		return GetTag( t.parent, key, true )
	end
	return nil
end

function SetDefaultStyle( style )
	gCurrentDefaultStyle = style
end

function SetStyle( style )
	return function() SetDefaultStyle( style ) end
end

function AppendStyle( style )
	return function()
		style.parent = gCurrentDefaultStyle
		SetDefaultStyle( style )
	end
end

-- Building dialogs.

function MakeDialog( definition )
	local savedStyle = gCurrentDefaultStyle
	if definition.name and definition.name ~= "" then
		SetWindowName( definition.name )
	end
	for i = 1, #definition do
		definition[i]()
	end
	typename = definition.typename
	gCurrentDefaultStyle = savedStyle
	if typename then
		PostCreate( definition, typename )
	end
end

function DoWindow( definition )
	definition.beginGroup = gBeginGroup
	gBeginGroup = 0
	GenericCreate( definition )
	MakeDialog( definition )
	PopWindow()
end

function Creating( typeName, definition )
end

function CustomCreator( anything )
end

function SetBeginGroup( anything )
	gBeginGroup = 1
end

function BeginGroup()
	return function() SetBeginGroup() end
end

function Group( definition )
	return function() MakeDialog( definition ) end
end

function SelectLayer( layer )
	return function() DoSelectLayer( layer ) end
end

function FitToChildren()
	return function() DoFitToChildren() end
end

function SetDefault( anything )
	return function() end
end

function SetFocus( name )
	RealSetFocus( name )
end

function DistributeX( n )
	divisor = n + 1
	d = {}
	for i = 1, n do
		d[i] = i / ( n + 1 ) * gDialogWidth
	end
	return d
end

function DistributeY( n )
	local positions = {}
	for i = 1, n do
		positions[i] = i / ( n + 1 ) * gDialogHeight
	end
	return positions
end

-- Modal dialogs, messages and commands.

function ReadFile( name )
	return dofile( name )
end

function DoModal( name )
	local id = PushModal( name )
	ReadFile( name )
	DoFitToChildren()
	WaitForCloseMessage( id )
	local result = gReturnValue
	gReturnValue = nil
	return result
end

function DisplayDialog( t )
	local name = t[1]
	if name == nil or name == "" then
		DebugOut( "DisplayDialog called with empty script; aborting" )
		return
	end
	local id = PushModal( name )
	gDialogTable = t
	ReadFile( name )
	WaitForCloseMessage( id )
	local result = gReturnValue
	gReturnValue = nil
	return result
end

function DoMainWindow( name )
	PushModal( name )
	local depth = GetWindowDepth()
	ReadFile( name )
	DoFitToChildren()
	repeat
		gLastMessage = WaitForMessage()
	until GetWindowDepth() < depth
end

function SwapToModal( name )
	ClearModalChildren()
	ReadFile( name )
	DoFitToChildren()
end

function PopModal( name )
	DoPopModal( name )
end

function ModalReturn( value )
	gReturnValue = value
end

function CloseWindow( value )
	PostMessage( CreateCloseMessage() )
	if value then
		ModalReturn( value )
	end
end

function WaitForCloseMessage( id )
	while true do
		local m = WaitForMessage()
		if m ~= nil then
			gLastMessage = m
			if m.type == kModalClosed then
				if m.name == id then
					return
				end
				gClosedWindows[m.name] = true
			end
		end
		if gClosedWindows[id] then
			gClosedWindows[id] = nil
			return
		end
	end
end

function WaitForMessage( timeout, skipQueue )
	-- The queue is served newest first.
	if not skipQueue and #gMessageQueue > 0 then
		message = gMessageQueue[#gMessageQueue]
		table.remove( gMessageQueue )
		return message
	end
	-- Without a time-out only a message, a command or a close request wakes the dialog, so no value may
	-- be passed at all.
	local m, c
	if timeout ~= nil then
		m, c = HandleGetMessage( timeout )
	else
		m, c = HandleGetMessage()
	end
	if type( c ) == "function" then
		gYieldResult = c()
		return WaitForMessage( timeout, skipQueue )
	end
	if #gCommandQueue > 0 then
		local command = gCommandQueue[#gCommandQueue]
		table.remove( gCommandQueue )
		gYieldResult = command()
		if m ~= nil then
			table.insert( gMessageQueue, m )
		end
		return WaitForMessage( timeout, skipQueue )
	end
	return m
end

function FlushMessages()
	repeat
		local m = HandleGetMessage( 1 )
	until m == nil
	gCommandQueue = {}
	gMessageQueue = {}
end

function Pause( milliseconds, stopOnKey )
	local deadline = GetTimer() + milliseconds
	while GetTimer() < deadline do
		local m = WaitForMessage( deadline - GetTimer(), true )
		if m ~= nil then
			if stopOnKey and m.type == kPressAnyKey then
				return
			end
			table.insert( gMessageQueue, m )
		end
	end
end

function Yield( ... )
	return coroutine.yield( ... )
end

-- Movies: started and polled outside the dialog's coroutine.

function StartMovie( movie, translate, allowInput )
	DebugOut( "StartMovie: Movie:" .. tostring( movie ) .. " Translate:" .. tostring( translate ) ..
		"  AllowInput:" .. tostring( allowInput ) )
	gDeferredCommand = function() return _StartMovie( movie, translate, allowInput ) end
	local xResult = Yield()
	DebugOut( "StartMovie xResult = " .. tostring( xResult ) )
	return xResult
end

function IsMoviePlaying()
	gDeferredCommand = function() return _IsMoviePlaying() end
	return Yield()
end

function DisplaySplash( movie, image, duration )
	DebugOut( "DisplaySplash " .. tostring( movie ) )
	local id = PushModal( "DisplaySplash" )
	local translate = GetTag( {}, "translate" ) or false
	local allowInput = GetTag( {}, "allowInput" ) or false
	DebugOut( "DisplaySplash:StartMovie " .. tostring( movie ) )
	inMovie = StartMovie( movie, translate, allowInput )
	local deadline = GetTimer() + duration
	local disableAbort = GetTag( {}, "disableAbort" ) or false
	if not inMovie then
		local overlay = GetTag( {}, "splashoverlay" ) or Group( {} )
		if image == nil then
			return
		end
		MakeDialog( { Bitmap( { name = "splashimage", image = image, autoscale = true, overlay } ) } )
		UpdateWindow()
		Pause( 50 )
		UpdateWindow()
		Pause( 50 )
	end
	if inMovie == true or ImageLoaded( "splashimage" ) == true then
		while true do
			local m = WaitForMessage( 1 )
			if inMovie ~= true and GetTimer() > deadline then
				DebugOut( "timeout!" )
				break
			end
			if m ~= nil then
				if m.type == kCloseWindow then
					DebugOut( "message == kCloseWindow" )
					break
				end
				if m.type == kModalClosed then
					if m.name == id then
						DebugOut( "message == kModalClosed" )
						break
					end
					gClosedWindows[m.name] = true
				end
				if not disableAbort and m.type == kPressAnyKey then
					break
				end
			end
			if inMovie == true and IsMoviePlaying() == false then
				DebugOut( "IsMoviePlaying() == false" )
				break
			end
		end
	end
	if inMovie == true then
		DebugOut( "Stopping Movie" )
		StopMovie()
	end
	DebugOut( "DisplaySplash Popmodal" )
	PopModal( id )
	DebugOut( "DisplaySplash done" )
end

-- Wrappers of the window script's functions.

function GetString( label, a1, a2, a3, a4, a5 )
	local function text( value )
		if value == nil or value == false then
			return ""
		end
		return tostring( value )
	end
	return _GetString( label, text( a1 ), text( a2 ), text( a3 ), text( a4 ), text( a5 ) )
end

function SetBitmap( name, image, scale )
	if scale == nil then
		scale = 1
	end
	_SetBitmap( name, image, scale )
end

function SetState( key, value )
	if value == true then
		value = 1
	elseif value == false then
		value = 0
	end
	_SetState( key, tostring( value ) )
end

function RegisterHotkey( key, buttonName )
	if key and buttonName then
		_RegisterHotkey( key, buttonName )
	end
end

-- Each closure keeps its own arguments: a closure made later must not change what an earlier one
-- passes. The global "args" still holds the latest arguments.
function GetClosure( f, ... )
	local closureArgs = { ... }
	args = closureArgs
	return function() return f( toparams( closureArgs ) ) end
end

function Load( scriptFile, tableName )
	_Load( scriptFile, tableName or "" )
end

function Unload( scriptFile, tableName )
	_Unload( scriptFile, tableName or "" )
end

local pendingUnloads = {}

function DelayedUnload( scriptFile, tableName )
	table.insert( pendingUnloads, { scriptFile, tableName } )
end

function Flush()
	for i = 1, #pendingUnloads do
		Unload( pendingUnloads[i][1], pendingUnloads[i][2] )
	end
	pendingUnloads = {}
end
)lua";
} // namespace TS50
