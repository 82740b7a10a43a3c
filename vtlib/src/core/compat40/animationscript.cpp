// The animation library "animationscript.lua" of engine-4.0 sprites: frame lists, delays and fades.
#include "core/compat40/animatedsprite40.h"

namespace TS40
{
// Runs sprite scripts through shared state: delay sets the wait used after later frames, and
// fadein or fadeout sets a step and a count that frames then spends. For every 1-based number in
// its list, frames applies a pending fade step, calls SetCurrentFrame with one less and waits, so
// delays and fades must be set before the list they affect. From alpha 1, fadeout( 4 ) shows the
// next four frames at 0.75, 0.5, 0.25 and 0. Through run, a definition is loaded and its script
// executed, followed by a call of "DoAnim" or the named function.
const char* const kAnimationScriptSource = R"lua(
local frameDelay = 16

alpha = 1
alphadelta = 0
alphacount = 0

function GetClosure( f, ... ) args = {...} return function() return f( toparams(args) ); end; end;

function delay( ms )
	frameDelay = ms
end

function pause( ms )
	WaitLuaNextFrame( ms )
end

function showFrame()
	WaitLuaNextFrame( frameDelay )
end

function fadeout( n )
	alphadelta = -alpha / n
	alphacount = n
end

function fadein( n )
	alphadelta = ( 1 - alpha ) / n
	alphacount = n
end

function setAlpha( a )
	alpha = a
	SetAlpha( a )
end

function frames( list )
	local count = #list
	for i = 1, count do
		local frame = list[i]
		if alphacount ~= 0 then
			alpha = alpha + alphadelta
			SetAlpha( alpha )
			alphacount = alphacount - 1
			if alphacount == 0 then
				alphadelta = 0
			end
		end
		SetCurrentFrame( frame - 1 )
		WaitLuaNextFrame( frameDelay )
	end
end

function loop( times, list )
	for i = 1, times do
		frames( list )
	end
end

function run( t )
	local definition = t[1]
	local image = t.image or ""
	local mask = t.mask or ""
	local anim = t.anim or "DoAnim"
	if Load( definition, image, mask ) then
		local f = loadstring( GetScript() .. "; " .. anim .. "()" )
		if f then
			f()
		end
	end
end

function die()
	Die()
end

function halt()
	Pause( true, -1 )
end

function stop( depth )
	Pause( true, depth or -1 )
end

function isPlaying( depth )
	return IsPlaying( depth or -1 )
end

function endReferences()
end

function random( min, max )
	return Random( min, max )
end
)lua";
} // namespace TS40
