-- Puffs that stop after the lifetime the effect was started with (two seconds without one), then end.

pAge = Allocate( 1 )
SetNumParticles( 60 )
SetTexture( "puff.png" )

pPosition:Init( dLocus + fRange( Vec2( -10, -4 ), Vec2( 10, 4 ) ) )
pColor:Init( Color( 0.9, 0.9, 1, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pScale:Anim( 0.4 + pAge )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0, 0.8, 0 ) ) )
Anim( fExpire( fLess( 0.8, pAge ) ) )

local life = GetFXSystemLife and GetFXSystemLife() or 2
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if elapsed < life then
		CreateParticles( rate( 20, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
