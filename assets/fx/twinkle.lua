-- Twinkling stars in a ring above a flag: each star plays the frames of twinkle.xml, swelling and
-- shrinking once over its life.

pAge = Allocate( 1 )
pLife = Allocate( 1 )
SetNumParticles( 60 )
SetTexture( "twinkle.xml" )
SetBlendMode( kBlendAdditiveAlpha )

-- Twelve places round the ring, taken in turn.
pPosition:Init( f2dRotation( fOpenCycle( 0, 6.2831853, 12 ) ) * 50 )
pLife:Init( fRange( 0.8, 1.6 ) )
pColor:Init( fPick( Color( 1, 1, 0.7, 1 ), Color( 0.7, 0.9, 1, 1 ), Color( 1, 0.8, 1, 1 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pFrame:Anim( fFade( pAge / pLife, 0, 0.5, 3.99, 0.5, 0 ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

-- Started with a lifetime, the effect stops emitting after it and ends once its last particle is gone;
-- without one (a title, a level decoration) it goes on until it is killed.
local life = GetFXSystemLife and GetFXSystemLife()
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if not life or elapsed < life then
		CreateParticles( rate( 16, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
