-- The engine demo pages of the sample content: the demo dialog until a click, a key press or its time (the
-- setting "demoseconds", 5 by default), then the text, widget, particle and engine-4.0 animation pages,
-- then the social pages when the social layer is on. The main menu's
-- "Engine demos" button runs RunDemoPages; run on its own, the chunk hands back the same chain as a dialog
-- coroutine.

-- The splash the main menu's "Engine demos" button shows first: its movie cannot play here, so its still
-- picture shows for "splashseconds" (3 by default) or until a key.
function RunSplashDemo()
	DisplaySplash( "movies/intro.swf", "ui/splash.png", ( tonumber( GetConfig( "splashseconds", "3" ) ) or 3 ) * 1000 )
	return "shown"
end

function RunDemoDialog()
	local id = PushModal( "demo" )
	ReadFile( "scripts/demo.lua" )
	DoFitToChildren()
	Pause( ( tonumber( GetConfig( "demoseconds", "5" ) ) or 5 ) * 1000, true )
	CloseWindow( "shown" )
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end

-- The text demo page (scripts/textdemo.lua) runs until a click, a key, its link or its time; content
-- without that page skips it.
function RunTextDemo()
	if not loadfile( "scripts/textdemo.lua" ) then
		return nil
	end
	local id = PushModal( "textdemo" )
	ReadFile( "scripts/textdemo.lua" )
	DoFitToChildren()
	return RunTextDemoDialog( id )
end

-- The widget demo page (scripts/widgetdemo.lua) runs until its "Done" button or its time; content
-- without that page skips it.
function RunWidgetDemo()
	if not loadfile( "scripts/widgetdemo.lua" ) then
		return nil
	end
	local id = PushModal( "widgetdemo" )
	ReadFile( "scripts/widgetdemo.lua" )
	DoFitToChildren()
	return RunWidgetDemoDialog( id )
end

-- Runs the page pushed as modal window id until a click or a key press, or its time (the setting "demoseconds", 5 by default);
-- answers "shown".
function RunTimedDemoPage( id )
	local seconds = tonumber( GetConfig( "demoseconds", "5" ) ) or 5
	local deadline = GetTimer() + seconds * 1000
	while GetTimer() < deadline do
		local wait = deadline - GetTimer()
		if wait > 40 then
			wait = 40
		end
		local m = WaitForMessage( wait, true )
		if m ~= nil and m.type == kPressAnyKey then
			break
		end
	end
	CloseWindow( "shown" )
	WaitForCloseMessage( id )
	local answer = gReturnValue
	gReturnValue = nil
	return answer
end

-- The particle demo page (scripts/particledemo.lua) runs until a click, a key or its time; content
-- without that page, or a game without the "FXWindow" window type, skips it.
function RunParticleDemo()
	if not loadfile( "scripts/particledemo.lua" ) or not FXWindow then
		return nil
	end
	local id = PushModal( "particledemo" )
	ReadFile( "scripts/particledemo.lua" )
	DoFitToChildren()
	return RunTimedDemoPage( id )
end

-- The page of animations made for engine 4.0 (scripts/anim40demo.lua) runs until a click, a key or its
-- time; content without that page, or a game without the "AnimWindow" window type, skips it.
function RunAnimation40Demo()
	if not loadfile( "scripts/anim40demo.lua" ) or not AnimWindow then
		return nil
	end
	local id = PushModal( "anim40demo" )
	ReadFile( "scripts/anim40demo.lua" )
	DoFitToChildren()
	return RunTimedDemoPage( id )
end

-- Every page in turn; answers how many of them were shown.
function RunDemoPages()
	local shown = 0
	gDemoAnswer = RunDemoDialog()
	DebugOut( "demo dialog closed: " .. tostring( gDemoAnswer ) )
	if gDemoAnswer ~= nil then
		shown = shown + 1
	end
	gTextDemoAnswer = RunTextDemo()
	DebugOut( "text demo closed: " .. tostring( gTextDemoAnswer ) )
	if gTextDemoAnswer ~= nil then
		shown = shown + 1
	end
	gWidgetDemoAnswer = RunWidgetDemo()
	DebugOut( "widget demo closed: " .. tostring( gWidgetDemoAnswer ) )
	if gWidgetDemoAnswer ~= nil then
		shown = shown + 1
	end
	gParticleDemoAnswer = RunParticleDemo()
	DebugOut( "particle demo closed: " .. tostring( gParticleDemoAnswer ) )
	if gParticleDemoAnswer ~= nil then
		shown = shown + 1
	end
	gAnimation40DemoAnswer = RunAnimation40Demo()
	DebugOut( "engine-4.0 animation demo closed: " .. tostring( gAnimation40DemoAnswer ) )
	if gAnimation40DemoAnswer ~= nil then
		shown = shown + 1
	end
	-- The social pages only with the social layer on (scripts/facebook/social.lua).
	gSocialDemoAnswer = RunSocialDemo and RunSocialDemo()
	if gSocialDemoAnswer ~= nil then
		shown = shown + 1
	end
	return shown
end

return function()
	RunDemoPages()
end
